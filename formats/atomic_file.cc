#include "formats/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

std::atomic<bool> UnnamedTempFilesAllowed{true};

/// The process's file-creation mask (read without keeping it changed).
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

/// The directory part of Path ("." when it has none).
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

/// Most symbolic links in a row that are followed, as the kernel does.
constexpr int MaxLinksFollowed = 40;

/// The file that opening Path for writing writes: Path with the symbolic
/// links of its last part followed one by one (a relative link counts from
/// the link's directory). Path itself when it is no link; a name that does
/// not exist when a link dangles; empty on a loop.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int followed = 0; followed <= MaxLinksFollowed; ++followed) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char buffer[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
    const std::string link(buffer, static_cast<size_t>(length));
    current = link[0] == '/' ? link : DirectoryOf(current) + "/" + link;
  }
  return {};
}

/// Syncs the directory Dir, so that a name just linked or renamed into it
/// survives a crash. False (errno as fsync left it) only when the sync
/// itself fails; a directory that cannot be opened for it, or a file system
/// that does not sync directories, is no failure of the save.
bool SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int syncError = errno;
  // Ignored on purpose: the directory was only opened to be synced.
  close(fd);
  errno = syncError;
  return ok;
}

/// ".kalv-" and 16 hexadecimal digits of a hash of the target's last part:
/// the same for every save to one target, whatever the length of its name.
std::string TempNameFor(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : base) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string name = ".kalv-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name + ".tmp";
}

/// True when the directory lets only the owner of a file replace it
/// (sticky bit) and we are neither that owner nor the directory's.
bool ReplaceRefused(const std::string& dir, const struct stat& target) {
  struct stat d;
  if (stat(dir.c_str(), &d) != 0 || (d.st_mode & S_ISVTX) == 0) return false;
  const uid_t me = geteuid();
  return me != 0 && target.st_uid != me && d.st_uid != me;
}

/// Removes Name when it is a temporary file that nobody writes any more
/// (its writer holds a lock while it lives). True when Name is free now.
bool RemoveLeftover(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  bool removed = false;
  struct stat open_st, name_st;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &open_st) == 0 &&
      lstat(name.c_str(), &name_st) == 0 && S_ISREG(open_st.st_mode) &&
      open_st.st_dev == name_st.st_dev && open_st.st_ino == name_st.st_ino) {
    removed = unlink(name.c_str()) == 0;
  }
  close(fd);  // ignored on purpose: only read from, and the lock goes either way
  return removed;
}

/// Gives the unnamed file FD the name Name (which must not exist).
bool LinkAs(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

void UseUnnamedTempFiles(bool allowed) { UnnamedTempFilesAllowed.store(allowed); }

TAtomicFile::TAtomicFile(const std::string& path) : target_(FollowLinks(path)) {
  if (target_.empty()) {  // no name, or a loop of links
    failure_ =
        path.empty() ? ReasonFailure(path, "kein Dateiname") : CallFailure("open", path, ELOOP);
    failed_ = true;
    return;
  }
  struct stat st;
  exists_ = stat(target_.c_str(), &st) == 0;
  // Only regular files are replaced; a directory, device or pipe is not,
  // and neither is a file that we may not write.
  if (exists_ && !S_ISREG(st.st_mode)) {
    failure_ = ReasonFailure(target_, "keine reguläre Datei");
    failed_ = true;
    return;
  }
  if (exists_ && access(target_.c_str(), W_OK) != 0) {
    Fail("access", target_);
    return;
  }
  const std::string dir = DirectoryOf(target_);
  temp_ = dir + "/" + TempNameFor(target_);
  if (exists_) {
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
  } else {
    mode_ = 0666 & ~CurrentUmask();
  }

  bool inPlace = exists_ && ReplaceRefused(dir, st);
  if (!inPlace) {
    const int fd = OpenTemporary();
    if (fd >= 0) {
      stream_ = fdopen(fd, "wb");
      if (stream_ == nullptr) {
        Fail("fdopen", target_);
        close(fd);  // ignored on purpose: nothing was written, the failure is kept
        Discard();
      }
      return;
    }
    inPlace = exists_ && (failure_.Error == EACCES || failure_.Error == EPERM);
  }
  // No temporary file can take the target's place here, but the file
  // itself may be written: its new contents wait in memory. What failed on
  // the way there is no failure of the save.
  if (inPlace) {
    failure_ = {};
    failed_ = false;
  }
  if (!inPlace || !OpenInPlace()) {
    failed_ = true;
    Discard();
  }
}

int TAtomicFile::OpenTemporary() {
  const std::string dir = DirectoryOf(target_);
  int fd = -1;
  // An unnamed file is linked in through /proc (AT_EMPTY_PATH needs a
  // capability), so without /proc it is not used.
  const bool unnamed = UnnamedTempFilesAllowed.load() && access("/proc/self/fd", X_OK) == 0;
  if (unnamed) {
    fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    kind_ = TMode::Unnamed;
  }
  if (fd < 0 && unnamed && (errno == EACCES || errno == EPERM)) {
    // The directory may not be written: a named file cannot be made either.
    Fail("open", dir);
    return -1;
  }
  if (fd < 0) {
    // A leftover of an earlier save to this target that was cut off goes
    // now; one that another save still holds keeps the name.
    if (!RemoveLeftover(temp_)) {
      errno = EEXIST;
      Fail("open", temp_);
      return -1;
    }
    fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      Fail("open", temp_);
      return -1;
    }
    kind_ = TMode::Named;
    tempNamed_ = true;
  }
  // Held while the file lives: tells a later save that it is not a
  // leftover. Ignored on purpose where the file system has no locks: the
  // name still marks the file as ours.
  [[maybe_unused]] const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  return fd;
}

bool TAtomicFile::OpenInPlace() {
  kind_ = TMode::InPlace;
  // Not truncated here: the old contents stay until Commit() has room for the new.
  inPlaceFd_ = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (inPlaceFd_ < 0) return Fail("open", target_);
  struct stat opened;
  if (fstat(inPlaceFd_, &opened) != 0) return Fail("fstat", target_);
  if (!S_ISREG(opened.st_mode)) {
    failure_ = ReasonFailure(target_, "keine reguläre Datei");
    return false;
  }
  stream_ = open_memstream(&buffer_, &bufferSize_);
  return stream_ != nullptr || Fail("open_memstream", target_);
}

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Write(const void* data, std::size_t size) {
  if (!IsOpen()) return false;
  if (size != 0 && std::fwrite(data, 1, size, stream_) != size) Fail("write", target_);
  return !failed_;
}

bool TAtomicFile::Good() const { return IsOpen() && !std::ferror(stream_); }

void TAtomicFile::WriterFailed() {
  if (stream_ != nullptr && std::ferror(stream_)) {
    Fail("write", target_);  // errno as the failed write left it
  } else if (!failure_.Failed()) {
    failure_ = ReasonFailure(target_, "der Inhalt konnte nicht erzeugt werden");
  }
  failed_ = true;
}

bool TAtomicFile::Fail(const char* call, const std::string& path) {
  if (!failure_.Failed()) failure_ = CallFailure(call, path, errno);
  failed_ = true;
  return false;
}

bool TAtomicFile::LinkUnnamed(int fd) {
  if (LinkAs(fd, target_)) return true;
  if (errno != EEXIST) return Fail("linkat", target_);
  if (!RemoveLeftover(temp_)) {
    errno = EEXIST;
    return Fail("linkat", temp_);
  }
  if (!LinkAs(fd, temp_)) return Fail("linkat", temp_);
  tempNamed_ = true;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) return Fail("rename", target_);
  tempNamed_ = false;
  return true;
}

bool TAtomicFile::Commit() {
  if (IsOpen() && std::ferror(stream_)) Fail("write", target_);  // errno may be lost by now
  const bool ok = Good() && (kind_ == TMode::InPlace ? CommitInPlace() : CommitTemporary());
  if (!ok) failed_ = true;
  // On failure the temporary file goes; in place the stream and buffer are done with.
  Discard();
  return ok;
}

bool TAtomicFile::CommitTemporary() {
  const int fd = fileno(stream_);
  if (std::fflush(stream_) != 0) return Fail("write", target_);
  // Mode and owner before the sync, so that they are on the disk with the
  // bytes. Both ignored on purpose: a file system without modes (vfat)
  // refuses them, and the old owner can only be given back by someone
  // allowed to; the file then keeps the mode and owner it has.
  [[maybe_unused]] const bool modeKept = fchmod(fd, mode_) == 0;
  if (exists_) {
    [[maybe_unused]] const bool ownerKept = fchown(fd, uid_, gid_) == 0;
  }
  if (fsync(fd) != 0) return Fail("fsync", target_);
  if (kind_ == TMode::Unnamed) {
    if (!LinkUnnamed(fd)) return false;
  } else {
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return Fail("rename", target_);
    tempNamed_ = false;
  }
  // The lock goes with the descriptor, after the file took its place.
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!closed) return Fail("close", target_);
  // The new name is only on the disk once its directory is.
  return SyncDirectory(DirectoryOf(target_)) || Fail("fsync", DirectoryOf(target_));
}

bool TAtomicFile::CommitInPlace() {
  // The memory stream's buffer holds every byte once it is flushed.
  if (std::fflush(stream_) != 0) return Fail("fflush", target_);
  const off_t size = static_cast<off_t>(bufferSize_);
  struct stat before;
  if (fstat(inPlaceFd_, &before) != 0) return Fail("fstat", target_);
  // Room first: a full disk or a size limit must fail before a byte changes.
  if (size > 0) {
    const int error = posix_fallocate(inPlaceFd_, 0, size);  // returns the errno
    if (error != 0) {
      errno = error;
      Fail("posix_fallocate", target_);
      struct stat now;
      if (fstat(inPlaceFd_, &now) == 0 && now.st_size != before.st_size) {
        // Ignored on purpose: the old bytes are intact either way, only the
        // length may stay longer, and the save has failed already.
        [[maybe_unused]] const bool cut = ftruncate(inPlaceFd_, before.st_size) == 0;
      }
      return false;
    }
  }
  for (off_t done = 0; done < size;) {
    const ssize_t n = pwrite(inPlaceFd_, buffer_ + done, static_cast<size_t>(size - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // a regular file that takes nothing
    if (n <= 0) return Fail("pwrite", target_);
    done += n;
  }
  if (ftruncate(inPlaceFd_, size) != 0) return Fail("ftruncate", target_);
  if (fsync(inPlaceFd_) != 0) return Fail("fsync", target_);
  const bool closed = close(inPlaceFd_) == 0;
  inPlaceFd_ = -1;
  return closed || Fail("close", target_);
}

void TAtomicFile::Discard() {
  // The name goes while the lock is still held, so that it cannot meanwhile
  // belong to another save. Here and below the results are ignored on
  // purpose: what is discarded has failed or is done with, and the failure
  // that counts is kept already.
  if (tempNamed_) {
    unlink(temp_.c_str());
    tempNamed_ = false;
  }
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (inPlaceFd_ >= 0) {
    close(inPlaceFd_);
    inPlaceFd_ = -1;
  }
  // The memory stream's buffer outlives the stream and is ours to free.
  std::free(buffer_);
  buffer_ = nullptr;
  bufferSize_ = 0;
}
