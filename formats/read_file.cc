#include "formats/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

/// Bytes read from the file at a time.
constexpr std::size_t kBufferSize = 65536;

}  // namespace

TReadFile::TReadFile(const std::string& path) : path_(path) {
  // Whatever is no regular file is refused before it is opened: opening a
  // device can already have effects, and a pipe would wait for a writer.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    Fail("stat", errno);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    failure_ = ReasonFailure(path, "keine reguläre Datei");
    return;
  }
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    Fail("open", errno);
    return;
  }
  // The name may have been replaced in between: the open file decides.
  if (fstat(fd_, &st) != 0) {
    Fail("fstat", errno);
    Close();
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    failure_ = ReasonFailure(path, "keine reguläre Datei");
    Close();
    return;
  }
  size_ = st.st_size;
  buffer_ = std::make_unique<char[]>(kBufferSize);
}

TReadFile::~TReadFile() { Close(); }

TReadFile::TReadFile(TReadFile&& other) noexcept { *this = std::move(other); }

TReadFile& TReadFile::operator=(TReadFile&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    failed_ = other.failed_;
    failure_ = std::move(other.failure_);
    size_ = other.size_;
    consumed_ = other.consumed_;
    buffer_ = std::move(other.buffer_);
    begin_ = std::exchange(other.begin_, 0);
    end_ = std::exchange(other.end_, 0);
  }
  return *this;
}

void TReadFile::Close() {
  // Ignored on purpose: a descriptor only read from has nothing left to lose.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TReadFile::Fail(const char* call, int error) {
  if (!failure_.Failed()) failure_ = CallFailure(call, path_, error);
  failed_ = true;
}

int64_t TReadFile::ReadSome(char* out, std::size_t size) {
  while (true) {
    const ssize_t n = read(fd_, out, size);
    if (n >= 0) return n;
    const int error = errno;
    if (error != EINTR) {
      // Also EAGAIN: a file that would make us wait is not read.
      Fail("read", error);
      return -1;
    }
  }
}

bool TReadFile::Refill() {
  if (!IsOpen()) return false;
  const int64_t n = ReadSome(buffer_.get(), kBufferSize);
  begin_ = 0;
  end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  return n > 0;
}

bool TReadFile::ReadExact(char* out, std::size_t size) {
  while (size > 0) {
    if (begin_ == end_) {
      if (size >= kBufferSize) {
        // A large field goes straight to its place.
        if (!IsOpen()) return false;
        const int64_t n = ReadSome(out, size);
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        consumed_ += n;
        continue;
      }
      if (!Refill()) return false;
    }
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(out, buffer_.get() + begin_, n);
    begin_ += n;
    out += n;
    size -= n;
    consumed_ += static_cast<int64_t>(n);
  }
  return true;
}

std::string_view TReadFile::NextChunk() {
  if (begin_ == end_ && !Refill()) return {};
  const std::string_view chunk(buffer_.get() + begin_, end_ - begin_);
  consumed_ += static_cast<int64_t>(chunk.size());
  begin_ = end_;
  return chunk;
}
