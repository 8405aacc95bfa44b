#pragma once
/// The program's lines on standard error: each one starts with the
/// program's name, so that a user sees whose line it is among others.

#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

/// What every line of the program on standard error starts with.
inline constexpr std::string_view kStderrPrefix = "Kalvendor: ";

/// Writes kStderrPrefix, Text and a line end on standard error in one
/// write, allocating nothing, so that it serves also when memory has run out
/// and a line of another thread cannot come between its parts.
inline void PrintErrorLine(std::string_view text) {
  // What stdio still holds for standard error goes first.
  std::fflush(stderr);
  iovec parts[3] = {{const_cast<char*>(kStderrPrefix.data()), kStderrPrefix.size()},
                    {const_cast<char*>(text.data()), text.size()},
                    {const_cast<char*>("\n"), 1}};
  [[maybe_unused]] const ssize_t written = writev(STDERR_FILENO, parts, 3);
}
