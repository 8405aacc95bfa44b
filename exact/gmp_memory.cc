#include "exact/gmp_memory.h"

#include "exact/stderr_line.h"

#include <gmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// Giving the reserve back to the process when a request fails and trying
// malloc again cannot work with several threads: between the two, another
// thread (a new malloc arena, GTK, Mesa) may take the freed address space.
// So a failed request is met from the reserve's own pages, which nothing
// else can map.

namespace {

/// Blocks in the reserve start on this boundary, as malloc's do.
constexpr std::size_t kAlignment = 16;
constexpr std::uint64_t kReserveUnits = kGmpMemoryReserveBytes / kAlignment;
/// The reserve's use in one word, so that taking a block, freeing one and
/// starting the reserve from its beginning never see each other half done:
/// the count of live blocks in the high 32 bits, the next free unit (of
/// kAlignment bytes) in the low 32 bits.
constexpr std::uint64_t kOneLiveBlock = std::uint64_t{1} << 32;
constexpr std::uint64_t kOffsetMask = kOneLiveBlock - 1;

/// The reserve's mapping, null until it is mapped; once mapped it stays for
/// the life of the process.
std::atomic<char*> Reserve{nullptr};
std::atomic<std::uint64_t> ReserveUse{0};
/// Set when a request was met from the reserve since the last arming.
std::atomic<bool> Exhausted{false};
std::atomic<bool> Installed{false};
/// Armings one at a time: the pages one gives back must not be handed out
/// anew by another's restart meanwhile.
std::mutex Arming;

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

/// Whether the seam makes this request's malloc or realloc fail.
bool SeamFails() {
  if (!SeamOn.load(std::memory_order_relaxed)) return false;
  TThreadSeam& own = ThreadSeam;
  if (own.On) {
    if (++own.Requests == own.FailAt) own.Left = own.Count;
    if (own.Left == 0) return false;
    --own.Left;
    return true;
  }
  if (!GlobalSeamOn.load(std::memory_order_relaxed)) return false;
  const std::uint64_t n = SeamRequests.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n == SeamFailAt.load(std::memory_order_relaxed)) {
    SeamFailuresLeft.store(SeamFailCount.load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
  }
  std::uint32_t left = SeamFailuresLeft.load(std::memory_order_relaxed);
  while (left > 0 &&
         !SeamFailuresLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {}
  return left > 0;
}

/// Nothing defined is left: GMP must not see a null pointer. Writes without
/// allocating and ends the process as GMP's own allocator would.
[[noreturn]] void EndWithoutMemory() {
  PrintErrorLine("Der Speicher reicht nicht aus, das Programm muss beendet werden.");
  std::abort();
}

std::uint64_t UnitsFor(std::size_t size) {
  return std::max<std::uint64_t>(1, (std::uint64_t{size} + kAlignment - 1) / kAlignment);
}

bool InReserve(const void* p) {
  const char* base = Reserve.load(std::memory_order_acquire);
  const char* c = static_cast<const char*>(p);
  return base != nullptr && c >= base && c < base + kGmpMemoryReserveBytes;
}

/// Meets a failed request from the reserve: the next Size bytes of it
/// become a live block, and the computation is marked for ending. Ends the
/// process when the reserve is spent.
void* TakeFromReserve(std::size_t size) {
  char* base = Reserve.load(std::memory_order_acquire);
  if (base == nullptr) EndWithoutMemory();
  const std::uint64_t units = UnitsFor(size);
  std::uint64_t use = ReserveUse.load(std::memory_order_relaxed);
  std::uint64_t next;
  do {
    if (units > kReserveUnits - (use & kOffsetMask)) EndWithoutMemory();
    next = use + kOneLiveBlock + units;
  } while (!ReserveUse.compare_exchange_weak(use, next, std::memory_order_acq_rel,
                                             std::memory_order_relaxed));
  Exhausted.store(true, std::memory_order_release);
  return base + (use & kOffsetMask) * kAlignment;
}

/// A block of the reserve is no longer used (its bytes come back when the
/// reserve restarts).
void GiveBackToReserve() { ReserveUse.fetch_sub(kOneLiveBlock, std::memory_order_release); }

/// Grows the reserve's last block Old in place to NewSize; false when it is
/// not the last block or the reserve has no room for the growth.
bool GrowLastBlock(void* old, std::size_t oldSize, std::size_t newSize) {
  const char* base = Reserve.load(std::memory_order_acquire);
  const std::uint64_t oldUnits = UnitsFor(oldSize);
  const std::uint64_t end =
      static_cast<std::uint64_t>(static_cast<char*>(old) - base) / kAlignment + oldUnits;
  const std::uint64_t more = UnitsFor(newSize) - oldUnits;
  std::uint64_t use = ReserveUse.load(std::memory_order_relaxed);
  while ((use & kOffsetMask) == end && more <= kReserveUnits - end) {
    if (ReserveUse.compare_exchange_weak(use, use + more, std::memory_order_acq_rel,
                                         std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

void* Allocate(std::size_t size) {
  void* p = SeamFails() ? nullptr : std::malloc(size);
  if (p == nullptr) [[unlikely]]
    p = TakeFromReserve(size);
  return p;
}

/// Realloc of a block in the reserve: out of it when malloc has room again
/// (so that the reserve can restart), else grown in place or copied into a
/// new block of the reserve.
void* ReallocateReserveBlock(void* old, std::size_t oldSize, std::size_t newSize) {
  void* p = SeamFails() ? nullptr : std::malloc(newSize);
  if (p == nullptr) {
    if (UnitsFor(newSize) <= UnitsFor(oldSize)) return old;
    if (GrowLastBlock(old, oldSize, newSize)) return old;
    p = TakeFromReserve(newSize);
  }
  std::memcpy(p, old, std::min(oldSize, newSize));
  GiveBackToReserve();
  return p;
}

void* Reallocate(void* old, std::size_t oldSize, std::size_t newSize) {
  if (InReserve(old)) [[unlikely]]
    return ReallocateReserveBlock(old, oldSize, newSize);
  // A failed realloc leaves Old as it was: its bytes move into the reserve.
  void* p = SeamFails() ? nullptr : std::realloc(old, newSize);
  if (p == nullptr) [[unlikely]] {
    p = TakeFromReserve(newSize);
    std::memcpy(p, old, std::min(oldSize, newSize));
    std::free(old);
  }
  return p;
}

void Free(void* p, std::size_t /*size*/) {
  if (InReserve(p)) [[unlikely]] {
    GiveBackToReserve();
    return;
  }
  std::free(p);
}

}  // namespace

void InstallGmpMemoryFunctions() {
  if (!Installed.exchange(true, std::memory_order_acq_rel)) {
    mp_set_memory_functions(Allocate, Reallocate, Free);
  }
  ArmGmpMemoryReserve();
}

bool ArmGmpMemoryReserve() {
  const std::lock_guard<std::mutex> one(Arming);
  char* base = Reserve.load(std::memory_order_acquire);
  if (base == nullptr) {
    void* p = mmap(nullptr, kGmpMemoryReserveBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    base = static_cast<char*>(p);
    Reserve.store(base, std::memory_order_release);
  }
  std::uint64_t use = ReserveUse.load(std::memory_order_acquire);
  if (use >> 32 == 0 && (use & kOffsetMask) != 0) {
    // Nothing lives below the offset, and nothing is handed out below it
    // until the restart: its whole pages go back to the system, then the
    // reserve starts from its beginning (unless a block was taken
    // meanwhile; the next arming restarts it then).
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t used = (use & kOffsetMask) * kAlignment;
    if (used >= page) madvise(base, used / page * page, MADV_DONTNEED);
    ReserveUse.compare_exchange_strong(use, 0, std::memory_order_acq_rel);
  }
  Exhausted.store(false, std::memory_order_release);
  return GmpMemoryReserveUsedBytes() + kGmpMemoryReserveMinimumFree <= kGmpMemoryReserveBytes;
}

bool GmpMemoryExhausted() { return Exhausted.load(std::memory_order_acquire); }

void ThrowIfGmpMemoryExhausted() {
  if (GmpMemoryExhausted()) [[unlikely]]
    throw std::bad_alloc();
}

bool GmpMemoryReserveHeld() {
  return Reserve.load(std::memory_order_acquire) != nullptr &&
         (ReserveUse.load(std::memory_order_acquire) & kOffsetMask) == 0;
}

std::size_t GmpMemoryReserveLiveBlocks() {
  return static_cast<std::size_t>(ReserveUse.load(std::memory_order_acquire) >> 32);
}

std::size_t GmpMemoryReserveUsedBytes() {
  return static_cast<std::size_t>(ReserveUse.load(std::memory_order_acquire) & kOffsetMask) *
         kAlignment;
}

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
