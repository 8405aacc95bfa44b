/*
 * Builds failure records for either a failed system call or a reason in words, and turns either
 * kind into one line of text for display.
 */
#include "formats/file_failure.h"

#include <cstring>

TFileFailure CallFailure(const char* call, const std::string& path, int error) {
  return {call, path, error, {}};
}

TFileFailure ReasonFailure(const std::string& path, const std::string& reason) {
  return {{}, path, 0, reason};
}

std::string DescribeFailure(const TFileFailure& failure) {
  if (!failure.Call.empty()) {
    // The GNU strerror_r: thread-safe, returns the text (not always in Buffer).
    char buffer[256];
    const char* text = strerror_r(failure.Error, buffer, sizeof buffer);
    return failure.Call + "(" + failure.Path + "): " + text;
  }
  // A call failure wins over a reason when both are set; a record with neither gives the empty
  // text.
  if (!failure.Reason.empty()) return failure.Path + ": " + failure.Reason;
  return {};
}
