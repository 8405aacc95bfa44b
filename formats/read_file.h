#pragma once
/// A file opened for one of the readers: only a regular file is read, it is
/// opened without waiting (a pipe or a device never holds up the program),
/// and its bytes come through a buffer of fixed size.

#include "formats/file_failure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

/// One regular file open for reading. Check IsOpen() after construction:
/// it is false for a name that cannot be opened and for anything that is
/// no regular file (directory, pipe, device, socket), which is then not
/// read at all. Failure() keeps why (the first call that failed).
class TReadFile {
public:
  explicit TReadFile(const std::string& path);
  ~TReadFile();
  TReadFile(TReadFile&& other) noexcept;
  TReadFile& operator=(TReadFile&& other) noexcept;
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  /// True when the file is open and no read has failed (false after a
  /// failed read, as opposed to the end of the file).
  bool IsOpen() const { return fd_ >= 0 && !failed_; }
  /// Why the file could not be opened or read; nothing failed while
  /// Failed() is false (the end of the file is no failure).
  const TFileFailure& Failure() const { return failure_; }
  /// Bytes between what was handed out and the size the file had when it
  /// was opened (0 once more than that was read).
  int64_t UnreadBytes() const { return size_ > consumed_ ? size_ - consumed_ : 0; }
  /// Exactly Size bytes into Out; false at the end of the file or on error.
  bool ReadExact(char* out, std::size_t size);
  /// The next bytes of the file, taken whole; empty at the end or on error.
  std::string_view NextChunk();

private:
  /// Fills the buffer; false at the end or on error.
  bool Refill();
  /// read() without EINTR; the count read, 0 at the end, -1 on error.
  int64_t ReadSome(char* out, std::size_t size);
  void Close();
  /// Keeps the failure of Call with its errno Error, read right at the
  /// call (the first one only), and marks the file failed.
  void Fail(const char* call, int error);

  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
  TFileFailure failure_;
  int64_t size_ = 0;
  int64_t consumed_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the buffered bytes not handed out yet
};
