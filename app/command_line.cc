/*
 * Takes each of the four options from the first parameter with its two-character prefix, falls
 * back to the start size for a width or height of 0 or less, and takes the first parameter left
 * over as the file name.
 */
#include "app/command_line.h"

#include "app/integer_reader.h"

#include <array>

namespace {

/// Index of the first parameter that begins with Option, or -1.
int FindOption(const std::vector<std::string>& params, std::string_view option) {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].compare(0, option.size(), option) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& params) {
  TCommandLine result;
  const std::array<int, 4> at = {FindOption(params, "-m"), FindOption(params, "-w"),
                                 FindOption(params, "-h"), FindOption(params, "-p")};
  // Every prefix is two characters long, so "-w800" gives "800" and a bare "-w" gives an empty
  // value.
  auto value = [&](int index) { return std::string_view(params[index]).substr(2); };

  if (at[0] >= 0) result.Samples = ReadInteger(value(at[0]));
  if (at[1] >= 0) result.ScreenWidth = ReadInteger(value(at[1]));
  if (at[2] >= 0) result.ScreenHeight = ReadInteger(value(at[2]));
  if (at[3] >= 0) result.Polynomial = std::string(value(at[3]));
  if (result.ScreenWidth <= 0) result.ScreenWidth = kStartScreenWidth;
  if (result.ScreenHeight <= 0) result.ScreenHeight = kStartScreenHeight;

  for (size_t i = 0; i < params.size(); ++i) {
    const int index = static_cast<int>(i);
    // Only the first match of each option is skipped, so a second "-m4" can become the file name.
    if (index != at[0] && index != at[1] && index != at[2] && index != at[3]) {
      result.FileName = params[i];
      break;
    }
  }
  return result;
}
