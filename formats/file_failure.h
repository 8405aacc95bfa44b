#pragma once
/// Why a file could not be read or written, kept so that the program can
/// say it: the system call that failed, the path it was given and its
/// errno, or, where no call failed (a file whose contents do not fit), the
/// reason in words.

#include <string>

/// The first failure of one file.
struct TFileFailure {
  /// The call that failed ("open", "rename", ...); empty when Reason says why.
  std::string Call;
  /// The path the call was given, or the file the reason is about.
  std::string Path;
  /// The call's errno.
  int Error = 0;
  /// The reason in words when no call failed.
  std::string Reason;

  /// True once a failure was kept.
  bool Failed() const { return !Call.empty() || !Reason.empty(); }
};

/// The failure of Call on Path with errno Error.
TFileFailure CallFailure(const char* call, const std::string& path, int error);
/// A failure that no call reports: Path and the reason in words.
TFileFailure ReasonFailure(const std::string& path, const std::string& reason);

/// One line without line end: "rename(/p/f.kvd): Permission denied" for a
/// failed call (the system's text of the errno), "/p/f.kvd: <Reason>"
/// otherwise; empty when nothing failed.
std::string DescribeFailure(const TFileFailure& failure);
