#include "exact/gmp_memory.h"

#include "exact/big_int.h"
#include "exact/bruch.h"
#include "tests/unit/exact/address_space.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class GmpMemory : public ::testing::Test {
protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InstallGmpMemoryFunctions();
    ASSERT_TRUE(ArmGmpMemoryReserve());
  }
  void TearDown() override {
    ClearGmpAllocationFailure();
    EXPECT_TRUE(ArmGmpMemoryReserve());
  }
};

/// 3^Power, computed by repeated multiplication so that GMP allocates and
/// reallocates many times on the way.
std::string PowerOfThree(int power) {
  TBigInt x(1);
  for (int k = 0; k < power; ++k) mpz_mul_ui(x.Raw(), x.Raw(), 3);
  TBruch q;
  q.SetFraction(x.Raw(), TBigInt(7).Raw());
  q.Add(TBruch(1, 7));
  return q.ToString();
}

/// Where the injected failure falls among the requests of PowerOfThree.
struct TFailureCase {
  const char* Name;
  int Place;  // 0: first request, 1: middle, 2: last
  friend void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }
};

class GmpMemoryFailure : public GmpMemory, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(GmpMemoryFailure, ReserveMendsTheFailureAndTheValueIsExact) {
  const int power = 3000;
  SetGmpAllocationFailure(0);
  const std::string expected = PowerOfThree(power);
  const std::uint64_t requests = GmpAllocationRequests();
  ASSERT_GT(requests, 10u);
  EXPECT_FALSE(GmpMemoryExhausted());
  EXPECT_TRUE(GmpMemoryReserveHeld());

  const std::uint64_t at[3] = {1, requests / 2, requests};
  SetGmpAllocationFailure(at[GetParam().Place]);
  EXPECT_EQ(PowerOfThree(power), expected);
  EXPECT_EQ(GmpAllocationRequests(), requests);
  EXPECT_TRUE(GmpMemoryExhausted());
  EXPECT_FALSE(GmpMemoryReserveHeld());
  EXPECT_THROW(ThrowIfGmpMemoryExhausted(), std::bad_alloc);

  // Armed again: the next computation starts with the reserve and no mark.
  ClearGmpAllocationFailure();
  ASSERT_TRUE(ArmGmpMemoryReserve());
  EXPECT_TRUE(GmpMemoryReserveHeld());
  EXPECT_FALSE(GmpMemoryExhausted());
  EXPECT_NO_THROW(ThrowIfGmpMemoryExhausted());
}

INSTANTIATE_TEST_SUITE_P(Place, GmpMemoryFailure,
                         ::testing::Values(TFailureCase{"FirstRequest", 0},
                                           TFailureCase{"MiddleRequest", 1},
                                           TFailureCase{"LastRequest", 2}),
                         [](const ::testing::TestParamInfo<TFailureCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST_F(GmpMemory, SecondFailureIsMetFromTheRestOfTheReserve) {
  SetGmpAllocationFailure(3);
  const std::string first = PowerOfThree(500);
  ASSERT_FALSE(GmpMemoryReserveHeld());
  // Not armed again: a second failure takes the next piece of the reserve.
  SetGmpAllocationFailure(5);
  EXPECT_EQ(PowerOfThree(500), first);
  EXPECT_TRUE(GmpMemoryExhausted());
  EXPECT_EQ(GmpMemoryReserveLiveBlocks(), 0u);
}

TEST_F(GmpMemory, BlocksOfTheReserveAreAlignedReallocatedAndFreed) {
  // Every request fails: each number lives in the reserve, on malloc's
  // alignment, and keeps its value through reallocations in and out of it.
  SetGmpAllocationFailure(1, 1000000);
  {
    std::vector<TBigInt> numbers(8);
    numbers.reserve(9);
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      mpz_set_ui(numbers[k].Raw(), 3);
      mpz_pow_ui(numbers[k].Raw(), numbers[k].Raw(), 100 * (k + 1));
    }
    EXPECT_EQ(GmpMemoryReserveLiveBlocks(), numbers.size());
    for (const TBigInt& n : numbers) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(n.Raw()->_mp_d) % 16, 0u);
    }
    // The last block grows in place; another one moves to a new block,
    // taking its value with it.
    TBigInt expected(numbers[0]);
    TBigInt& grow = numbers.emplace_back();
    mpz_realloc2(grow.Raw(), 128);
    const mp_limb_t* last = grow.Raw()->_mp_d;
    const std::size_t before = GmpMemoryReserveUsedBytes();
    mpz_realloc2(grow.Raw(), 64 * 1024);
    EXPECT_EQ(grow.Raw()->_mp_d, last);
    const std::size_t grown = GmpMemoryReserveUsedBytes();
    EXPECT_GT(grown, before);
    EXPECT_LT(grown, before + 8 * 1024);
    const mp_limb_t* first = numbers[0].Raw()->_mp_d;
    mpz_realloc2(numbers[0].Raw(), 64 * 1024);
    EXPECT_NE(numbers[0].Raw()->_mp_d, first);
    EXPECT_EQ(GmpMemoryReserveUsedBytes(), grown + 8 * 1024);
    EXPECT_EQ(mpz_cmp(numbers[0].Raw(), expected.Raw()), 0);
    EXPECT_EQ(GmpMemoryReserveLiveBlocks(), numbers.size() + 1);  // and Expected
    // Malloc answers again: the next reallocation moves a number out of
    // the reserve, whose live blocks are one fewer.
    ClearGmpAllocationFailure();
    mpz_realloc2(numbers[0].Raw(), 128 * 1024);
    EXPECT_EQ(mpz_cmp(numbers[0].Raw(), expected.Raw()), 0);
    EXPECT_EQ(GmpMemoryReserveLiveBlocks(), numbers.size());
    const std::size_t used = GmpMemoryReserveUsedBytes();
    // While blocks live, arming keeps the reserve where it is.
    EXPECT_TRUE(ArmGmpMemoryReserve());
    EXPECT_EQ(GmpMemoryReserveUsedBytes(), used);
    EXPECT_FALSE(GmpMemoryReserveHeld());
    EXPECT_FALSE(GmpMemoryExhausted());
  }
  // All freed: arming gives the pages back and starts from the beginning.
  EXPECT_EQ(GmpMemoryReserveLiveBlocks(), 0u);
  ASSERT_TRUE(ArmGmpMemoryReserve());
  EXPECT_TRUE(GmpMemoryReserveHeld());
  EXPECT_EQ(GmpMemoryReserveUsedBytes(), 0u);
}

TEST_F(GmpMemory, ReserveMeetsFailuresWhileOtherThreadsAllocate) {
  // Three threads allocate and free without pause while the fourth fails
  // request after request; the reserve's pages are its own, so every value
  // comes out exact, and arming afterwards finds the reserve empty.
  const std::string expected = PowerOfThree(2000);
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int t = 0; t < 3; ++t) {
    busy.emplace_back([&] {
      while (!stop.load()) {
        std::vector<void*> held;
        for (int k = 0; k < 64; ++k) held.push_back(std::malloc(4096));
        for (void* p : held) std::free(p);
        PowerOfThree(200);
      }
    });
  }
  std::string got;
  std::thread failing([&] {
    SetGmpAllocationFailureOnThisThread(5, 200);
    got = PowerOfThree(2000);
  });
  failing.join();
  stop.store(true);
  for (std::thread& t : busy) t.join();
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(GmpMemoryExhausted());
  EXPECT_EQ(GmpMemoryReserveLiveBlocks(), 0u);
  ASSERT_TRUE(ArmGmpMemoryReserve());
  EXPECT_TRUE(GmpMemoryReserveHeld());
}

TEST_F(GmpMemory, ReserveMendsFailuresOnSeveralThreadsAtOnce) {
  // Four threads fail one request each, at about the same time: each gets
  // its own piece of the reserve; all values come out exact and nothing
  // ends the process.
  const std::string expected = PowerOfThree(2000);
  std::vector<std::string> got(4);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      SetGmpAllocationFailureOnThisThread(20 + static_cast<std::uint64_t>(t));
      ready.fetch_add(1);
      while (ready.load() < 4) std::this_thread::yield();
      got[static_cast<size_t>(t)] = PowerOfThree(2000);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& g : got) EXPECT_EQ(g, expected);
  EXPECT_TRUE(GmpMemoryExhausted());
  EXPECT_FALSE(GmpMemoryReserveHeld());
}

TEST_F(GmpMemory, ThreadSeamFailsOnlyTheThreadThatSetIt) {
  SetGmpAllocationFailureOnThisThread(1);
  std::thread other([] { PowerOfThree(300); });
  other.join();
  EXPECT_FALSE(GmpMemoryExhausted());
  PowerOfThree(300);
  EXPECT_TRUE(GmpMemoryExhausted());
}

/// Numbers of a megabyte each, all from the reserve, until it is spent.
void SpendTheReserve() {
  SetGmpAllocationFailure(1, 1000000);
  std::vector<TBigInt> numbers(2 * (kGmpMemoryReserveBytes >> 20));
  for (TBigInt& n : numbers) mpz_setbit(n.Raw(), 8u << 20);
}

TEST_F(GmpMemory, RequestThatTheSpentReserveCannotMeetEndsTheProcessWithAMessage) {
  EXPECT_DEATH(SpendTheReserve(), "Kalvendor: Der Speicher reicht nicht aus");
}

TEST_F(GmpMemory, ArmingFailsWhileLiveBlocksKeepMostOfTheReserve) {
  // Blocks that outlive a failure keep their part of the reserve; a start
  // with less than the minimum left fails, and once they are freed the
  // reserve is whole again.
  SetGmpAllocationFailure(1, 1000000);
  std::vector<TBigInt> numbers((kGmpMemoryReserveBytes - kGmpMemoryReserveMinimumFree) >> 20);
  for (TBigInt& n : numbers) mpz_setbit(n.Raw(), 8u << 20);
  ClearGmpAllocationFailure();
  EXPECT_FALSE(ArmGmpMemoryReserve());
  numbers.clear();
  EXPECT_TRUE(ArmGmpMemoryReserve());
  EXPECT_TRUE(GmpMemoryReserveHeld());
}

/// The child of the exhaustion test: limits its address space to what it
/// uses plus 48 MiB, grows numbers by a megabyte each until a request inside
/// GMP fails, lets go of them as a computation would and ends with code 0
/// when the failure was met from the reserve. (Unused where the sanitizers
/// skip that test.)
[[noreturn, maybe_unused]] void GrowUntilExhausted() {
  std::vector<TBigInt> numbers(4096);
  const std::size_t used = AddressSpaceBytes();
  if (used == 0) std::_Exit(3);
  const rlim_t cap = used + (rlim_t{48} << 20);
  const rlimit limit{cap, cap};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
  std::size_t k = 0;
  while (!GmpMemoryExhausted() && k < numbers.size()) {
    mpz_setbit(numbers[k++].Raw(), 8u << 20);  // one more megabyte
  }
  numbers.clear();
  numbers.shrink_to_fit();
  if (!GmpMemoryExhausted() || GmpMemoryReserveHeld()) std::_Exit(5);
  // Nothing lives in the reserve any more: the next arming restarts it.
  std::_Exit(
      GmpMemoryReserveLiveBlocks() == 0 && ArmGmpMemoryReserve() && GmpMemoryReserveHeld() ? 0 : 6);
}

// Without the seam: under an address-space limit, numbers grow until malloc
// fails inside GMP; the reserve must meet the request, so
// the child ends normally with the mark set instead of in GMP's abort().
TEST_F(GmpMemory, RealExhaustionUnderAnAddressSpaceLimitIsMended) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not run under an address-space limit";
#else
  EXPECT_EXIT(GrowUntilExhausted(), ::testing::ExitedWithCode(0), "");
#endif
}

/// Maps megabytes until no more fit: what another thread (a new malloc
/// arena, GTK, Mesa) does with address space that becomes free.
void TakeAllFreeAddressSpace(std::vector<void*>& taken) {
  for (;;) {
    void* p = mmap(nullptr, std::size_t{1} << 20, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    taken.push_back(p);
  }
}

/// The child of the race test: under an address-space limit that is full,
/// a request inside GMP fails; then everything that became free is taken
/// (as another thread would take it at once), and the rest of the cell
/// asks GMP for more. Ends with code 0 when every request was met, no
/// address space was given back meanwhile, and the numbers are exact.
/// (Unused where the sanitizers skip that test.)
[[noreturn, maybe_unused]] void FailWhileAnotherThreadTakesTheFreedSpace() {
  std::vector<TBigInt> numbers(64);
  std::vector<void*> taken;
  taken.reserve(std::size_t{1} << 16);
  const std::size_t used = AddressSpaceBytes();
  if (used == 0) std::_Exit(3);
  const rlim_t cap = used + (rlim_t{32} << 20);
  const rlimit limit{cap, cap};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
  TakeAllFreeAddressSpace(taken);
  const std::size_t full = AddressSpaceBytes();
  mpz_setbit(numbers[0].Raw(), 1u << 20);  // 128 KiB: fails, met from the reserve
  if (!GmpMemoryExhausted()) std::_Exit(5);
  if (AddressSpaceBytes() < full) std::_Exit(6);  // given back: another thread's now
  TakeAllFreeAddressSpace(taken);
  for (std::size_t k = 1; k < numbers.size(); ++k) mpz_setbit(numbers[k].Raw(), 1u << 16);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const std::size_t bits = k == 0 ? (1u << 20) + 1 : (1u << 16) + 1;
    if (mpz_popcount(numbers[k].Raw()) != 1 || mpz_sizeinbase(numbers[k].Raw(), 2) != bits)
      std::_Exit(7);
  }
  std::_Exit(0);
}

// The fault of giving the reserve back and asking malloc again: another
// thread takes the freed space first, and the process ends. Met from the
// reserve's own pages, the request cannot lose that race.
TEST_F(GmpMemory, FailureUnderALimitIsMetWhileAnotherThreadTakesEveryFreedPage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not run under an address-space limit";
#else
  EXPECT_EXIT(FailWhileAnotherThreadTakesTheFreedSpace(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
