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
#include <cstring>

namespace {

std::atomic<bool> UnnamedTempFilesAllowed{true};

int SystemWrite(int fd, const void* data, std::size_t size, std::size_t& written) {
  const ssize_t n = write(fd, data, size);
  if (n < 0) return errno;
  if (n == 0) return EIO;  // a regular file that takes nothing
  written = static_cast<std::size_t>(n);
  return 0;
}

int SystemPWrite(int fd, const void* data, std::size_t size, off_t offset, std::size_t& written) {
  const ssize_t n = pwrite(fd, data, size, offset);
  if (n < 0) return errno;
  if (n == 0) return EIO;
  written = static_cast<std::size_t>(n);
  return 0;
}

int SystemAllocate(int fd, off_t size) { return posix_fallocate(fd, 0, size); }
int SystemTruncate(int fd, off_t size) { return ftruncate(fd, size) == 0 ? 0 : errno; }
int SystemSync(int fd) { return fsync(fd) == 0 ? 0 : errno; }
int SystemRename(const char* from, const char* to) {
  return std::rename(from, to) == 0 ? 0 : errno;
}
int SystemClose(int fd) { return close(fd) == 0 ? 0 : errno; }

/// Gives the unnamed file FD the name Name (which must not exist).
int SystemLink(int fd, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

/// The calls every file made from now on makes.
std::mutex CallsMutex;
TFileWriteCalls CurrentCalls = SystemFileWriteCalls();

TFileWriteCalls CallsInUse() {
  std::lock_guard<std::mutex> lock(CallsMutex);
  return CurrentCalls;
}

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
/// survives a crash. The sync's errno when it fails, else 0; a directory
/// that cannot be opened for it, or a file system that does not sync
/// directories, is no failure of the save.
int SyncDirectory(const TFileWriteCalls& calls, const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int error = calls.Sync(fd);
  // Ignored on purpose: the directory was only opened to be synced.
  close(fd);
  return error == EINVAL || error == EROFS ? 0 : error;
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

}  // namespace

TFileWriteCalls SystemFileWriteCalls() {
  return {&SystemWrite, &SystemPWrite, &SystemAllocate, &SystemTruncate,
          &SystemSync,  &SystemLink,   &SystemRename,   &SystemClose};
}

void UseUnnamedTempFiles(bool allowed) { UnnamedTempFilesAllowed.store(allowed); }

void UseFileWriteCalls(const TFileWriteCalls& calls) {
  std::lock_guard<std::mutex> lock(CallsMutex);
  CurrentCalls = calls;
}

TAtomicFile::TAtomicFile(const std::string& path)
    : target_(FollowLinks(path)), calls_(CallsInUse()) {
  if (target_.empty()) {  // no name, or a loop of links
    Keep(path.empty() ? ReasonFailure(path, "kein Dateiname") : CallFailure("open", path, ELOOP));
    return;
  }
  struct stat st;
  exists_ = stat(target_.c_str(), &st) == 0;
  // Only regular files are replaced; a directory, device or pipe is not,
  // and neither is a file that we may not write.
  if (exists_ && !S_ISREG(st.st_mode)) {
    Keep(ReasonFailure(target_, "keine reguläre Datei"));
    return;
  }
  if (exists_ && access(target_.c_str(), W_OK) != 0) {
    Fail("access", target_, errno);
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
    fd_ = OpenTemporary();
    if (fd_ >= 0) {
      if (!OpenStream()) Discard();
      return;
    }
    const int error = Failure().Error;
    inPlace = exists_ && (error == EACCES || error == EPERM);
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
    const int error = fd < 0 ? errno : 0;
    kind_ = TMode::Unnamed;
    if (error == EACCES || error == EPERM) {
      // The directory may not be written: a named file cannot be made either.
      Fail("open", dir, error);
      return -1;
    }
  }
  if (fd < 0) {
    // A leftover of an earlier save to this target that was cut off goes
    // now; one that another save still holds keeps the name.
    if (!RemoveLeftover(temp_)) {
      Fail("open", temp_, EEXIST);
      return -1;
    }
    fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      Fail("open", temp_, errno);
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
  if (inPlaceFd_ < 0) return Fail("open", target_, errno);
  struct stat opened;
  if (fstat(inPlaceFd_, &opened) != 0) return Fail("fstat", target_, errno);
  if (!S_ISREG(opened.st_mode)) {
    Keep(ReasonFailure(target_, "keine reguläre Datei"));
    return false;
  }
  return OpenStream();
}

bool TAtomicFile::OpenStream() {
  // Every write of the stream comes through StreamWrite, on whichever
  // thread writes, so that a failed write keeps its own errno at once.
  cookie_io_functions_t io{};
  io.write = &TAtomicFile::StreamWrite;
  stream_ = fopencookie(this, "w", io);
  return stream_ != nullptr || Fail("fopencookie", target_, errno);
}

ssize_t TAtomicFile::StreamWrite(void* cookie, const char* data, std::size_t size) {
  auto* self = static_cast<TAtomicFile*>(cookie);
  if (self->discarding_ || self->failed_.load()) return -1;
  if (self->kind_ == TMode::InPlace)
    return self->KeepInMemory(data, size) ? static_cast<ssize_t>(size) : -1;
  for (std::size_t done = 0; done < size;) {
    std::size_t written = 0;
    const int error = self->calls_.Write(self->fd_, data + done, size - done, written);
    if (error == EINTR) continue;
    if (error != 0) {
      self->Fail("write", self->target_, error);
      return -1;
    }
    done += written;
  }
  return static_cast<ssize_t>(size);
}

bool TAtomicFile::KeepInMemory(const char* data, std::size_t size) {
  if (size > bufferCapacity_ - bufferSize_) {
    std::size_t capacity = bufferCapacity_ < 65536 ? 65536 : bufferCapacity_;
    while (capacity - bufferSize_ < size) {
      if (capacity > SIZE_MAX / 2) return Fail("realloc", target_, ENOMEM);
      capacity *= 2;
    }
    char* grown = static_cast<char*>(std::realloc(buffer_, capacity));
    if (grown == nullptr) return Fail("realloc", target_, errno);
    buffer_ = grown;
    bufferCapacity_ = capacity;
  }
  std::memcpy(buffer_ + bufferSize_, data, size);
  bufferSize_ += size;
  return true;
}

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Write(const void* data, std::size_t size) {
  if (!IsOpen()) return false;
  if (size != 0 && std::fwrite(data, 1, size, stream_) != size) return StreamFailed();
  return !failed_.load();
}

bool TAtomicFile::Good() const { return IsOpen() && !std::ferror(stream_); }

TFileFailure TAtomicFile::Failure() const {
  std::lock_guard<std::mutex> lock(failureMutex_);
  return failure_;
}

void TAtomicFile::WriterFailed() {
  // A write that failed on the stream has kept its reason already.
  Keep(ReasonFailure(target_, "der Inhalt konnte nicht erzeugt werden"));
}

void TAtomicFile::Keep(const TFileFailure& failure) {
  std::lock_guard<std::mutex> lock(failureMutex_);
  if (!failure_.Failed()) failure_ = failure;
  failed_ = true;
}

bool TAtomicFile::Fail(const char* call, const std::string& path, int error) {
  Keep(CallFailure(call, path, error));
  return false;
}

bool TAtomicFile::StreamFailed() {
  Keep(ReasonFailure(target_, "Schreibfehler ohne Grund"));
  return false;
}

bool TAtomicFile::LinkUnnamed(int fd) {
  const int error = calls_.Link(fd, target_.c_str());
  if (error == 0) return true;
  if (error != EEXIST) return Fail("linkat", target_, error);
  if (!RemoveLeftover(temp_)) return Fail("linkat", temp_, EEXIST);
  if (const int e = calls_.Link(fd, temp_.c_str())) return Fail("linkat", temp_, e);
  tempNamed_ = true;
  if (const int e = calls_.Rename(temp_.c_str(), target_.c_str()))
    return Fail("rename", target_, e);
  tempNamed_ = false;
  return true;
}

bool TAtomicFile::Commit() {
  if (IsOpen() && std::ferror(stream_)) StreamFailed();
  const bool ok = Good() && (kind_ == TMode::InPlace ? CommitInPlace() : CommitTemporary());
  if (!ok) failed_ = true;
  // On failure the temporary file goes; in place the stream and buffer are done with.
  Discard();
  return ok;
}

bool TAtomicFile::CommitTemporary() {
  if (std::fflush(stream_) != 0) return StreamFailed();
  // Mode and owner before the sync, so that they are on the disk with the
  // bytes. Both ignored on purpose: a file system without modes (vfat)
  // refuses them, and the old owner can only be given back by someone
  // allowed to; the file then keeps the mode and owner it has.
  [[maybe_unused]] const bool modeKept = fchmod(fd_, mode_) == 0;
  if (exists_) {
    [[maybe_unused]] const bool ownerKept = fchown(fd_, uid_, gid_) == 0;
  }
  if (const int error = calls_.Sync(fd_)) return Fail("fsync", target_, error);
  if (kind_ == TMode::Unnamed) {
    if (!LinkUnnamed(fd_)) return false;
  } else {
    if (const int error = calls_.Rename(temp_.c_str(), target_.c_str()))
      return Fail("rename", target_, error);
    tempNamed_ = false;
  }
  // The stream is flushed: closing it writes nothing. The lock goes with
  // the descriptor, after the file took its place.
  std::fclose(stream_);
  stream_ = nullptr;
  const int closeError = calls_.Close(fd_);
  fd_ = -1;
  if (closeError != 0) return Fail("close", target_, closeError);
  // The new name is only on the disk once its directory is.
  const std::string dir = DirectoryOf(target_);
  if (const int error = SyncDirectory(calls_, dir)) return Fail("fsync", dir, error);
  return true;
}

bool TAtomicFile::CommitInPlace() {
  // The buffer holds every byte once the stream is flushed.
  if (std::fflush(stream_) != 0) return StreamFailed();
  const off_t size = static_cast<off_t>(bufferSize_);
  struct stat before;
  if (fstat(inPlaceFd_, &before) != 0) return Fail("fstat", target_, errno);
  // Room first: a full disk or a size limit must fail before a byte changes.
  if (size > 0) {
    if (const int error = calls_.Allocate(inPlaceFd_, size)) {
      Fail("posix_fallocate", target_, error);
      struct stat now;
      if (fstat(inPlaceFd_, &now) == 0 && now.st_size != before.st_size) {
        // Ignored on purpose: the old bytes are intact either way, only the
        // length may stay longer, and the save has failed already.
        [[maybe_unused]] const int cut = calls_.Truncate(inPlaceFd_, before.st_size);
      }
      return false;
    }
  }
  for (off_t done = 0; done < size;) {
    std::size_t written = 0;
    const int error = calls_.PWrite(inPlaceFd_, buffer_ + done,
                                    static_cast<std::size_t>(size - done), done, written);
    if (error == EINTR) continue;
    if (error != 0) return Fail("pwrite", target_, error);
    done += static_cast<off_t>(written);
  }
  if (const int error = calls_.Truncate(inPlaceFd_, size)) return Fail("ftruncate", target_, error);
  if (const int error = calls_.Sync(inPlaceFd_)) return Fail("fsync", target_, error);
  const int closeError = calls_.Close(inPlaceFd_);
  inPlaceFd_ = -1;
  return closeError == 0 || Fail("close", target_, closeError);
}

void TAtomicFile::Discard() {
  // Whatever the stream still buffers goes nowhere now.
  discarding_ = true;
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
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (inPlaceFd_ >= 0) {
    close(inPlaceFd_);
    inPlaceFd_ = -1;
  }
  std::free(buffer_);
  buffer_ = nullptr;
  bufferSize_ = 0;
  bufferCapacity_ = 0;
}
