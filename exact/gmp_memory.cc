#include "exact/gmp_memory.h"

#include "exact/stderr_line.h"

#include <gmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

/// The reserve's mapping, null while it is not held. Exchanged atomically:
/// both threads allocate through GMP.
std::atomic<void*> Reserve{nullptr};
/// Set when the reserve was used for a failed request since the last arming.
std::atomic<bool> Exhausted{false};
std::atomic<bool> Installed{false};

/// The failure seams: off unless a test turned one on, so the hot path costs
/// one relaxed load. SeamOn: some seam is on; GlobalSeamOn: the one that
/// numbers the requests of every thread.
std::atomic<bool> SeamOn{false};
std::atomic<bool> GlobalSeamOn{false};
std::atomic<std::uint64_t> SeamRequests{0};
std::atomic<std::uint64_t> SeamFailAt{0};
std::atomic<std::uint32_t> SeamFailCount{0};
std::atomic<std::uint32_t> SeamFailuresLeft{0};

/// The seam of one thread: its own requests numbered from 1.
struct TThreadSeam {
  bool On = false;
  std::uint64_t Requests = 0, FailAt = 0;
  std::uint32_t Count = 0, Left = 0;
};
thread_local TThreadSeam ThreadSeam;

/// Whether the seam makes this attempt fail; NewRequest counts a request
/// (false for the retry of one).
bool SeamFails(bool newRequest) {
  if (!SeamOn.load(std::memory_order_relaxed)) return false;
  TThreadSeam& own = ThreadSeam;
  if (own.On) {
    if (newRequest && ++own.Requests == own.FailAt) own.Left = own.Count;
    if (own.Left == 0) return false;
    --own.Left;
    return true;
  }
  if (!GlobalSeamOn.load(std::memory_order_relaxed)) return false;
  if (newRequest) {
    const std::uint64_t n = SeamRequests.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n == SeamFailAt.load(std::memory_order_relaxed)) {
      SeamFailuresLeft.store(SeamFailCount.load(std::memory_order_relaxed),
                             std::memory_order_relaxed);
    }
  }
  std::uint32_t left = SeamFailuresLeft.load(std::memory_order_relaxed);
  while (left > 0 &&
         !SeamFailuresLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {}
  return left > 0;
}

/// Unmaps the reserve if it is held (once, whichever thread comes first).
void ReleaseReserve() {
  if (void* p = Reserve.exchange(nullptr, std::memory_order_acq_rel)) {
    munmap(p, kGmpMemoryReserveBytes);
  }
}

/// Nothing defined is left: GMP must not see a null pointer. Writes without
/// allocating and ends the process as GMP's own allocator would.
[[noreturn]] void EndWithoutMemory() {
  PrintErrorLine("Der Speicher reicht nicht aus, das Programm muss beendet werden.");
  std::abort();
}

/// Failed requests are mended one at a time: a thread that fails while
/// another gives the reserve back waits until the address space is free,
/// so that its retry sees the reserve gone, not on its way.
std::mutex Recovery;

/// A request failed: give the reserve back to the process, mark the
/// computation for ending and try once more. The reserve serves every
/// thread that fails after it: each one's retry comes after the unmapping.
template <class Attempt>
void* RecoverFrom(Attempt attempt) {
  const std::lock_guard<std::mutex> one(Recovery);
  ReleaseReserve();
  Exhausted.store(true, std::memory_order_release);
  void* p = SeamFails(false) ? nullptr : attempt();
  if (p == nullptr) EndWithoutMemory();
  return p;
}

void* Allocate(std::size_t size) {
  void* p = SeamFails(true) ? nullptr : std::malloc(size);
  if (p == nullptr) [[unlikely]] {
    p = RecoverFrom([size] { return std::malloc(size); });
  }
  return p;
}

void* Reallocate(void* old, std::size_t /*oldSize*/, std::size_t newSize) {
  // A failed realloc leaves Old as it was, so the retry may use it again.
  void* p = SeamFails(true) ? nullptr : std::realloc(old, newSize);
  if (p == nullptr) [[unlikely]] {
    p = RecoverFrom([old, newSize] { return std::realloc(old, newSize); });
  }
  return p;
}

void Free(void* p, std::size_t /*size*/) { std::free(p); }

}  // namespace

void InstallGmpMemoryFunctions() {
  if (!Installed.exchange(true, std::memory_order_acq_rel)) {
    mp_set_memory_functions(Allocate, Reallocate, Free);
  }
  ArmGmpMemoryReserve();
}

bool ArmGmpMemoryReserve() {
  if (Reserve.load(std::memory_order_acquire) == nullptr) {
    void* p = mmap(nullptr, kGmpMemoryReserveBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    void* expected = nullptr;
    if (!Reserve.compare_exchange_strong(expected, p, std::memory_order_acq_rel)) {
      munmap(p, kGmpMemoryReserveBytes);  // armed meanwhile by the other thread
    }
  }
  Exhausted.store(false, std::memory_order_release);
  return true;
}

bool GmpMemoryExhausted() { return Exhausted.load(std::memory_order_acquire); }

void ThrowIfGmpMemoryExhausted() {
  if (GmpMemoryExhausted()) [[unlikely]]
    throw std::bad_alloc();
}

bool GmpMemoryReserveHeld() { return Reserve.load(std::memory_order_acquire) != nullptr; }

void SetGmpAllocationFailure(std::uint64_t failAt, std::uint32_t count) {
  GlobalSeamOn.store(false, std::memory_order_relaxed);
  SeamFailuresLeft.store(0, std::memory_order_relaxed);
  SeamRequests.store(0, std::memory_order_relaxed);
  SeamFailAt.store(failAt, std::memory_order_relaxed);
  SeamFailCount.store(count, std::memory_order_relaxed);
  GlobalSeamOn.store(true, std::memory_order_release);
  SeamOn.store(true, std::memory_order_release);
}

void SetGmpAllocationFailureOnThisThread(std::uint64_t failAt, std::uint32_t count) {
  ThreadSeam = TThreadSeam{true, 0, failAt, count, 0};
  SeamOn.store(true, std::memory_order_release);
}

std::uint64_t GmpAllocationRequests() { return SeamRequests.load(std::memory_order_relaxed); }

void ClearGmpAllocationFailure() {
  SeamOn.store(false, std::memory_order_relaxed);
  GlobalSeamOn.store(false, std::memory_order_relaxed);
  SeamFailuresLeft.store(0, std::memory_order_relaxed);
  ThreadSeam = TThreadSeam{};
}
