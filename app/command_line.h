#pragma once
/// The command line read into settings, without acting on them.

#include "scene/state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What the command line asks for.
struct TCommandLine {
  /// Multisampling sample count; 1 or less means none.
  int32_t Samples = 1;
  /// Drawing window size, never 0 or less (the start size by default).
  int32_t ScreenWidth = kStartScreenWidth;
  int32_t ScreenHeight = kStartScreenHeight;
  /// The value of the first "-p" parameter, when there is one.
  std::optional<std::string> Polynomial;
  /// The first parameter that is none of the option parameters.
  std::optional<std::string> FileName;
};

/// Reads Params (the parameters without the program name): each of "-m",
/// "-w", "-h", "-p" is taken from the first parameter that starts with it
/// (case-sensitive, the value follows without a blank); every other
/// parameter is a file candidate and the first one is the file.
TCommandLine ParseCommandLine(const std::vector<std::string>& params);
