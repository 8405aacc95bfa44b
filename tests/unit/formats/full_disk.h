#pragma once
/// A disk that fills up on cue for the tests of the writers: one call of
/// the kind chosen, of those that put a file's bytes on the disk, fails
/// with ENOSPC (or another errno) while every other call goes through.

#include "formats/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

/// The kinds of call that a TFullDisk can make fail.
enum class TDiskCall { Write, PWrite, Allocate, Sync, Link, Rename };

/// For its lifetime, every TAtomicFile made meanwhile counts its calls of
/// kind Call and the Nth of them (from 1) fails with Error; with Nth 0 the
/// calls are only counted. One at a time.
class TFullDisk {
public:
  explicit TFullDisk(TDiskCall call, int nth, int error = ENOSPC) {
    Call() = call;
    Nth() = nth;
    Error() = error;
    Count() = 0;
    const TFileWriteCalls system = SystemFileWriteCalls();
    TFileWriteCalls calls = system;
    calls.Write = [](int fd, const void* data, std::size_t size, std::size_t& written) {
      if (const int error = Injected(TDiskCall::Write)) return error;
      return SystemFileWriteCalls().Write(fd, data, size, written);
    };
    calls.PWrite = [](int fd, const void* data, std::size_t size, off_t offset,
                      std::size_t& written) {
      if (const int error = Injected(TDiskCall::PWrite)) return error;
      return SystemFileWriteCalls().PWrite(fd, data, size, offset, written);
    };
    calls.Allocate = [](int fd, off_t size) {
      if (const int error = Injected(TDiskCall::Allocate)) return error;
      return SystemFileWriteCalls().Allocate(fd, size);
    };
    calls.Sync = [](int fd) {
      if (const int error = Injected(TDiskCall::Sync)) return error;
      return SystemFileWriteCalls().Sync(fd);
    };
    calls.Link = [](int fd, const char* name) {
      if (const int error = Injected(TDiskCall::Link)) return error;
      return SystemFileWriteCalls().Link(fd, name);
    };
    calls.Rename = [](const char* from, const char* to) {
      if (const int error = Injected(TDiskCall::Rename)) return error;
      return SystemFileWriteCalls().Rename(from, to);
    };
    UseFileWriteCalls(calls);
  }
  ~TFullDisk() { UseFileWriteCalls(SystemFileWriteCalls()); }
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

  /// The calls of the chosen kind so far, the failed one included.
  int Calls() const { return Count().load(); }
  /// True once the Nth call has failed.
  bool Struck() const { return Nth() > 0 && Count().load() >= Nth(); }

private:
  // Plain functions cannot hold state: the one disk's settings live here.
  static TDiskCall& Call() {
    static TDiskCall call;
    return call;
  }
  static int& Nth() {
    static int nth;
    return nth;
  }
  static int& Error() {
    static int error;
    return error;
  }
  static std::atomic<int>& Count() {
    static std::atomic<int> count;
    return count;
  }
  /// The errno that call Kind is to fail with now, or 0.
  static int Injected(TDiskCall kind) {
    if (kind != Call()) return 0;
    return ++Count() == Nth() ? Error() : 0;
  }
};
