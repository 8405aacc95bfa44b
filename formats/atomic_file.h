#pragma once
/// Writing a file so that a save that fails before its last step leaves
/// the file it was meant to replace as it was, and a finished save survives
/// a crash right after it. Where no temporary file can be made the file is
/// overwritten in place, which cannot promise the first (see below).

#include "formats/file_failure.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

/// The calls that put a file's bytes on the disk. Each gives back 0, or
/// the errno of its failure read right at the call, so that the reason
/// travels as a value from whichever thread made the call.
struct TFileWriteCalls {
  /// write(): at least one byte of Data, the count in Written.
  int (*Write)(int fd, const void* data, std::size_t size, std::size_t& written);
  /// pwrite() at Offset: at least one byte of Data, the count in Written.
  int (*PWrite)(int fd, const void* data, std::size_t size, off_t offset, std::size_t& written);
  /// posix_fallocate() of the first Size bytes.
  int (*Allocate)(int fd, off_t size);
  /// ftruncate() to Size bytes.
  int (*Truncate)(int fd, off_t size);
  /// fsync().
  int (*Sync)(int fd);
  /// linkat() of the unnamed file FD (through /proc) as Name.
  int (*Link)(int fd, const char* name);
  /// rename().
  int (*Rename)(const char* from, const char* to);
  /// close().
  int (*Close)(int fd);
};

/// The system's own calls.
TFileWriteCalls SystemFileWriteCalls();

/// One file being written. Check IsOpen() after construction; write with
/// Write() or through Stream(); Commit() puts the file in place. The
/// stream may be written on another thread than the one that made the
/// file; a failed write keeps its own reason there and then. Without a
/// successful Commit() nothing is left beside the target, and the target
/// stays as it was unless an in-place Commit() failed while overwriting it. A new file gets mode
/// 0666 less the umask, a replaced file keeps its mode (and, where allowed, its owner). A target
/// that is no regular file or that may not be written is not replaced.
///
/// Symbolic links are followed as opening the name for writing follows
/// them: the file a link (or a chain of links) finally names is written and
/// the links stay; when that file does not exist it is created, provided
/// its directory exists. A loop of links, or more links in a row than the
/// system follows, fails.
///
/// The new bytes go to one of three places until Commit():
/// - An unnamed temporary file in the target's directory (O_TMPFILE, where
///   the file system has it and /proc is mounted). Nothing shows while it
///   is written, and a killed program leaves nothing. Commit() links it in
///   under the target's name, or, when the target exists, under the short
///   temporary name below and renames that over the target.
/// - A named temporary file beside the target: ".kalv-", 16 hexadecimal
///   digits made from the target's name and ".tmp" (short, so that the
///   longest target names work too). A killed program leaves it behind; the
///   next save to the same target removes it (a save still in progress
///   holds a lock on it and is left alone). Commit() renames it over the
///   target.
///   With either temporary file the target is at every moment the old file
///   or the new one, whole, and after Commit() both the file and its
///   directory entry are on the disk (the file and the directory are synced).
/// - The target itself, in place, when the directory may not be written (or
///   a sticky directory forbids replacing the file) but the file may. The
///   bytes are held in memory until Commit(), which first reserves the new
///   size on the disk, so that a full disk or a file size limit fails with
///   the old contents untouched; then it overwrites the file from its
///   start, cuts it to the new length and syncs it. In-place writing cannot
///   promise what the other two do: a crash, a kill or an I/O error during
///   the overwrite leaves a file that is partly new and partly old, a
///   reader meanwhile may see such a mix, every hard link of the file sees
///   the new contents, a copy-on-write file system may still run out of
///   space after the reservation, and the whole new file is held in memory.
class TAtomicFile {
public:
  /// Follows the links of Path and opens the place the bytes go to.
  explicit TAtomicFile(const std::string& path);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  /// True when the bytes have a place to go and no write has failed yet.
  bool IsOpen() const { return stream_ != nullptr && !failed_.load(); }
  /// The buffered stream the bytes go to (for writers that need a FILE*);
  /// null when it could not be made. Check Good() afterwards.
  std::FILE* Stream() const { return stream_; }
  /// Writes Size bytes; false (and every later call false) on failure.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  /// False once anything failed, including errors on Stream().
  bool Good() const;
  /// Tells the file that a writer on Stream() gave up: a write that failed
  /// on the stream has kept its reason already, otherwise the writer could
  /// not make its contents.
  void WriterFailed();
  /// Why the file could not be made, written or put in place: the first
  /// call that failed; nothing failed while Failed() is false.
  TFileFailure Failure() const;
  /// Flushes, syncs, gives the file its mode and puts it in the target's
  /// place (or writes it in place). False on any failure; a temporary file
  /// is then removed.
  bool Commit();

private:
  /// Where the bytes go until Commit().
  enum class TMode { Unnamed, Named, InPlace };

  /// Opens the unnamed or the named temporary file; -1 when neither can be had.
  int OpenTemporary();
  /// Opens the target for writing in place and the memory stream the bytes
  /// wait in; false when either cannot be had.
  bool OpenInPlace();
  /// Gives the unnamed file a name: the target's when it does not exist,
  /// otherwise the temporary name, which is then renamed over the target.
  bool LinkUnnamed(int fd);
  /// Commit() of a temporary file: sync, mode, owner, into place, directory synced.
  bool CommitTemporary();
  /// Commit() in place: reserve the size, overwrite, cut, sync.
  bool CommitInPlace();
  /// Removes a temporary name still ours and closes and frees what is open;
  /// after a successful Commit() only the in-place stream is left to free.
  void Discard();
  /// Makes the buffered stream whose bytes go to the temporary file or,
  /// in place, to memory; false when it cannot be made.
  bool OpenStream();
  /// The stream's write: all of Data to the temporary file or to memory;
  /// the count, or -1 once anything has failed (the reason kept).
  static ssize_t StreamWrite(void* cookie, const char* data, std::size_t size);
  /// Appends Data to the in-place buffer; false (reason kept) without memory.
  bool KeepInMemory(const char* data, std::size_t size);
  /// Keeps Failure when none is kept yet and marks the file failed.
  void Keep(const TFileFailure& failure);
  /// Keeps the failure of Call on Path with its errno Error (the first
  /// one only), marks the file failed and returns false.
  bool Fail(const char* call, const std::string& path, int error);
  /// The stream reports an error: its failed write has kept the reason
  /// (one is put in words should none be kept); returns false.
  bool StreamFailed();

  std::string target_;  // the file that is replaced (symbolic links followed)
  std::string temp_;    // the temporary name beside it
  TFileWriteCalls calls_;
  std::FILE* stream_ = nullptr;
  int fd_ = -1;  // the temporary file the stream writes to
  TMode kind_ = TMode::Unnamed;
  bool tempNamed_ = false;  // temp_ names our file now and must go unless renamed
  bool exists_ = false;     // the target existed: its mode and owner are kept
  unsigned mode_ = 0;       // mode the file gets
  unsigned uid_ = 0, gid_ = 0;
  bool discarding_ = false;  // the stream's buffered bytes go nowhere now
  // Set by the thread that writes; read by the one that commits or reports.
  std::atomic<bool> failed_{false};
  mutable std::mutex failureMutex_;
  TFileFailure failure_;
  // In place: the target's descriptor and the buffer the bytes wait in.
  int inPlaceFd_ = -1;
  char* buffer_ = nullptr;
  std::size_t bufferSize_ = 0, bufferCapacity_ = 0;
};

/// Test seam: false makes every TAtomicFile made from now on behave as on a
/// file system without unnamed temporary files; true restores the default.
void UseUnnamedTempFiles(bool allowed);
/// Test seam: every TAtomicFile made from now on makes Calls in place of
/// the system's (SystemFileWriteCalls() restores them).
void UseFileWriteCalls(const TFileWriteCalls& calls);
