#include "formats/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

/// The process's file-creation mask (read without keeping it changed).
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

/// Path with a symbolic link resolved, so that the link stays a link and
/// its target is replaced; Path itself when it does not exist yet.
std::string ResolvedTarget(const std::string& path) {
  char buffer[PATH_MAX];
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      realpath(path.c_str(), buffer) != nullptr) {
    return buffer;
  }
  return path;
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& path) : target_(ResolvedTarget(path)) {
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  // Only regular files are replaced; a directory, device or pipe is not,
  // and neither is a file that we may not write.
  if (target_.empty() || (exists && (!S_ISREG(st.st_mode) || access(target_.c_str(), W_OK) != 0))) {
    failed_ = true;
    return;
  }
  std::string pattern = target_ + ".tmpXXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    failed_ = true;
    return;
  }
  temp_ = pattern;
  if (exists) {
    fchmod(fd, st.st_mode & 07777);
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not allowed to give the old owner: the file belongs to us instead.
    }
  } else {
    fchmod(fd, 0666 & ~CurrentUmask());
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    close(fd);
    failed_ = true;
    Discard();
  }
}

TAtomicFile::~TAtomicFile() {
  if (!committed_) Discard();
}

bool TAtomicFile::Write(const void* data, std::size_t size) {
  if (!IsOpen()) return false;
  if (size != 0 && std::fwrite(data, 1, size, stream_) != size) failed_ = true;
  return !failed_;
}

bool TAtomicFile::Good() const { return IsOpen() && !std::ferror(stream_); }

bool TAtomicFile::Commit() {
  if (!Good()) {
    Discard();
    return false;
  }
  bool ok = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
  ok = (std::fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0) {
    committed_ = true;
    return true;
  }
  failed_ = true;
  Discard();
  return false;
}

void TAtomicFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_.empty()) {
    std::remove(temp_.c_str());
    temp_.clear();
  }
}
