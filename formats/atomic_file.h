#pragma once
/// Writing a file so that a failure never destroys the file it replaces:
/// everything goes into a temporary file beside the target, which takes the
/// target's place (rename) only after it was written and flushed whole.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

/// One file being written. Check IsOpen() after construction; write with
/// Write() or through Stream(); Commit() puts the file in place. Without a
/// successful Commit() the destructor removes the temporary file and the
/// target stays as it was. A new file gets mode 0666 less the umask, a
/// replaced file keeps its mode (and, where allowed, its owner). A target
/// that is no regular file or that may not be written is not replaced.
class TAtomicFile {
public:
  /// Creates the temporary file in the directory of Path.
  explicit TAtomicFile(const std::string& path);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  /// True when the temporary file exists and no write has failed yet.
  bool IsOpen() const { return stream_ != nullptr && !failed_; }
  /// The buffered stream of the temporary file (for writers that need a
  /// FILE*); null when it could not be created. Check Good() afterwards.
  std::FILE* Stream() const { return stream_; }
  /// Writes Size bytes; false (and every later call false) on failure.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  /// False once anything failed, including errors on Stream().
  bool Good() const;
  /// Flushes, syncs, gives the file its mode and renames it over the
  /// target. False on any failure; the temporary file is then removed.
  bool Commit();

private:
  void Discard();

  std::string target_;   // the file that is replaced (symbolic links resolved)
  std::string temp_;     // the temporary file beside it
  std::FILE* stream_ = nullptr;
  bool failed_ = false;
  bool committed_ = false;
};
