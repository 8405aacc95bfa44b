#include "exact/gmp_memory.h"

#include "exact/big_int.h"
#include "exact/bruch.h"
#include "tests/unit/exact/address_space.h"

#include <gmp.h>
#include <gtest/gtest.h>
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

TEST_F(GmpMemory, SecondFailureWithoutReserveStillRetries) {
  SetGmpAllocationFailure(3);
  const std::string first = PowerOfThree(500);
  ASSERT_FALSE(GmpMemoryReserveHeld());
  // The reserve is gone; a failure whose retry succeeds is still no end.
  SetGmpAllocationFailure(5);
  EXPECT_EQ(PowerOfThree(500), first);
  EXPECT_TRUE(GmpMemoryExhausted());
}

TEST_F(GmpMemory, ReserveMendsFailuresOnSeveralThreadsAtOnce) {
  // Four threads fail one request each, at about the same time: the first
  // gives the reserve back, the others' retries wait for that and pass; all
  // values come out exact and nothing ends the process.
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

TEST_F(GmpMemory, RequestThatFailsEvenAfterTheReserveEndsTheProcessWithAMessage) {
  EXPECT_DEATH(
      {
        SetGmpAllocationFailure(2, 2);
        PowerOfThree(200);
      },
      "Kalvendor: Der Speicher reicht nicht aus");
}

/// The child of the exhaustion test: limits its address space to what it
/// uses plus 48 MiB, grows numbers by a megabyte each until a request inside
/// GMP fails, lets go of them as a computation would and ends with code 0
/// when the failure was mended through the reserve. (Unused where the
/// sanitizers skip that test.)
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
  std::_Exit(GmpMemoryExhausted() && !GmpMemoryReserveHeld() ? 0 : 5);
}

// Without the seam: under an address-space limit, numbers grow until malloc
// fails inside GMP; unmapping the reserve must let the request through, so
// the child ends normally with the mark set instead of in GMP's abort().
TEST_F(GmpMemory, RealExhaustionUnderAnAddressSpaceLimitIsMended) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not run under an address-space limit";
#else
  EXPECT_EXIT(GrowUntilExhausted(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
