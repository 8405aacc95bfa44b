#pragma once
/// Files in memory for the export tests: one that collects what is written,
/// one that accepts a number of bytes and then fails.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

/// A FILE* whose contents can be read back with Text().
class TMemoryFile {
public:
  TMemoryFile() : file_(open_memstream(&buffer_, &size_)) {}
  ~TMemoryFile() {
    if (file_) std::fclose(file_);
    std::free(buffer_);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  std::FILE* Get() const { return file_; }
  /// Everything written so far.
  std::string Text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

/// An unbuffered FILE* that takes Limit bytes and fails every write after.
class TFailingFile {
public:
  explicit TFailingFile(std::size_t limit) : limit_(limit) {
    cookie_io_functions_t io{};
    io.write = &TFailingFile::WriteSome;
    file_ = fopencookie(this, "w", io);
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~TFailingFile() { std::fclose(file_); }
  TFailingFile(const TFailingFile&) = delete;
  TFailingFile& operator=(const TFailingFile&) = delete;

  std::FILE* Get() const { return file_; }
  /// The bytes that were accepted.
  std::string Text;

private:
  static ssize_t WriteSome(void* cookie, const char* data, std::size_t size) {
    auto* self = static_cast<TFailingFile*>(cookie);
    const std::size_t room = self->limit_ - self->Text.size();
    const std::size_t n = size < room ? size : room;
    self->Text.append(data, n);
    if (n == 0 && size > 0) return -1;
    return static_cast<ssize_t>(n);
  }

  std::size_t limit_;
  std::FILE* file_;
};
