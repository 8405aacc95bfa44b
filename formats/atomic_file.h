#pragma once
/// Writing a file so that a failure never destroys the file it replaces:
/// everything goes into a temporary file in the target's directory, which
/// takes the target's place only after it was written and flushed whole.
/// Where the file system allows it the temporary file has no name until
/// then, so a program that is killed while it writes leaves nothing behind.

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
///
/// The temporary file is unnamed (O_TMPFILE) where the file system has
/// that; otherwise it has a short name of fixed length made from the
/// target's name, so that a leftover of a killed program is found and
/// removed at the next save to the same target. When the directory may not
/// be written (or the target may not be replaced in it) but the target is a
/// writable regular file, the target itself is truncated and written.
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
  /// Flushes, syncs, gives the file its mode and puts it in the target's
  /// place. False on any failure; the temporary file is then removed.
  bool Commit();

private:
  /// Where the bytes go until Commit().
  enum class TMode { Unnamed, Named, InPlace };

  /// Opens the unnamed or the named temporary file; -1 when neither can be had.
  int OpenTemporary();
  /// Gives the unnamed file a name: the target's when it does not exist,
  /// otherwise the temporary name, which is then renamed over the target.
  bool LinkUnnamed(int fd);
  void Discard();

  std::string target_;  // the file that is replaced (symbolic links resolved)
  std::string temp_;    // the temporary name beside it
  std::FILE* stream_ = nullptr;
  TMode kind_ = TMode::Unnamed;
  bool tempNamed_ = false;  // temp_ names our file now and must go unless renamed
  bool exists_ = false;     // the target existed: its mode and owner are kept
  unsigned mode_ = 0;       // mode the file gets
  unsigned uid_ = 0, gid_ = 0;
  bool failed_ = false;
  bool committed_ = false;
};

/// Test seam: false makes every TAtomicFile made from now on behave as on a
/// file system without unnamed temporary files; true restores the default.
void UseUnnamedTempFiles(bool allowed);
