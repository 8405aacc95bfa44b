/*
 * Tests how the number of usable cores is worked out. It covers parsing a cgroup v2 cpu.max text,
 * and picking the unified-hierarchy path from a cgroup membership text. It also takes the smallest
 * quota over a cgroup and the cgroups above it, using a fake tree in a temporary folder. The last
 * two tests combine the affinity mask with the quota, once with the thread narrowed to one CPU.
 */
#include "platform/usable_cores.h"

#include "tests/unit/platform/one_cpu_affinity.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// An empty Cores means the text gives no core limit, either because it says max or because it
// cannot be read.
struct TCpuMaxCase {
  const char* Text;
  std::optional<unsigned> Cores;
};

TEST(CpuMaxCores, QuotaOverPeriodRoundedUpAtLeastOneNothingForMaxOrMalformed) {
  // Cores are the quota over the period, rounded up, and never below one. So 150000/100000 = 1.5
  // gives 2, 200001/100000 = 2.00001 gives 3, and 0 gives 1. A quota beyond unsigned is held at
  // 4294967295, and a quota beyond 64 bits is rejected. The format is strict: exactly one space,
  // no leading space, no third field, whole non-negative numbers and a non-zero period, with the
  // newline optional.
  const TCpuMaxCase cases[] = {
      {"max 100000\n", std::nullopt},
      {"max 100000", std::nullopt},
      {"150000 100000\n", 2u},
      {"50000 100000\n", 1u},
      {"200000 100000\n", 2u},
      {"200001 100000\n", 3u},
      {"1000 100000\n", 1u},
      {"0 100000\n", 1u},
      {"800000 100000", 8u},
      {"18446744073709551615 1", 4294967295u},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"150000", std::nullopt},
      {"150000 0", std::nullopt},
      {"-150000 100000", std::nullopt},
      {"150000 -100000", std::nullopt},
      {"abc 100000", std::nullopt},
      {"150000  100000", std::nullopt},
      {" 150000 100000", std::nullopt},
      {"150000 100000 7", std::nullopt},
      {"1.5 1", std::nullopt},
      {"max", std::nullopt},
      {"99999999999999999999 100000", std::nullopt},
  };
  for (const TCpuMaxCase& c : cases) {
    EXPECT_EQ(CpuMaxCores(c.Text), c.Cores) << '"' << c.Text << '"';
  }
}

struct TCgroupCase {
  const char* Text;
  std::optional<std::string> Path;
};

TEST(CgroupV2Path, TheLineOfTheUnifiedHierarchy) {
  // Only a line whose hierarchy id is 0 and whose controller list is empty counts, and its path
  // must be absolute and non-empty; "10:0::" fails because its id is 10.
  const TCgroupCase cases[] = {
      {"0::/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope"},
      {"0::/\n", "/"},
      {"0::/ci/job", "/ci/job"},
      // A hybrid machine: the v1 lines come first.
      {"12:cpu,cpuacct:/docker/abc\n4:memory:/x\n0::/docker/abc\n", "/docker/abc"},
      // cgroup v1 only.
      {"12:cpu,cpuacct:/docker/abc\n1:name=systemd:/\n", std::nullopt},
      {"10:0::/not/this\n", std::nullopt},
      {"0::\n", std::nullopt},
      {"0::relative\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const TCgroupCase& c : cases) {
    EXPECT_EQ(CgroupV2Path(c.Text), c.Path) << '"' << c.Text << '"';
  }
}

/// A cgroup file system in a temporary folder: cpu.max texts by cgroup path.
class FakeCgroups : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/kalv-cgroups-XXXXXX";
    // mkdtemp rewrites the Xs in place, so pattern then names the folder it created.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // An empty PATH writes the root's own cpu.max.
  void CpuMax(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(root_ + path);
    std::ofstream(root_ + path + "/cpu.max") << text;
  }
  std::string root_;
};

// Trace: 350000/100000 = 3.5 rounds up to 4, and /ci/job's 1.5 gives 2, the smaller. Asking for
// /ci ignores cgroups below it. The root's 0.5 gives 1, which then limits every path.
TEST_F(FakeCgroups, TheSmallestQuotaOfTheCgroupAndThoseAboveIt) {
  std::filesystem::create_directories(root_ + "/ci/job/step");
  EXPECT_EQ(CgroupQuotaCores(root_, "/ci/job/step"), std::nullopt) << "no cpu.max at all";
  CpuMax("/ci/job/step", "max 100000\n");
  EXPECT_EQ(CgroupQuotaCores(root_, "/ci/job/step"), std::nullopt) << "no quota";
  CpuMax("/ci", "350000 100000\n");
  EXPECT_EQ(CgroupQuotaCores(root_, "/ci/job/step"), 4u) << "a quota above";
  CpuMax("/ci/job", "150000 100000\n");
  EXPECT_EQ(CgroupQuotaCores(root_, "/ci/job/step"), 2u) << "the smaller of two";
  EXPECT_EQ(CgroupQuotaCores(root_, "/ci/job/step/"), 2u) << "a slash at the end";
  EXPECT_EQ(CgroupQuotaCores(root_, "/ci"), 4u) << "not those below";
  CpuMax("", "50000 100000\n");
  EXPECT_EQ(CgroupQuotaCores(root_, "/"), 1u) << "the root's own";
  EXPECT_EQ(CgroupQuotaCores(root_, "/ci/job/step"), 1u);
  EXPECT_EQ(CgroupQuotaCores(root_, "relative"), std::nullopt);
}

TEST(UsableCores, OnOneCpuOfTheAffinityMaskIsOne) {
  const unsigned before = UsableCores();
  ASSERT_GE(before, 1u);
  {
    TOneCpuAffinity one;
    // TOneCpuAffinity narrows the calling thread to the first CPU of its mask, so both counts must
    // drop to one.
    ASSERT_TRUE(one.Set());
    EXPECT_EQ(AffinityCores(), 1u);
    EXPECT_EQ(UsableCores(), 1u);
  }
  EXPECT_EQ(UsableCores(), before) << "the mask given back counts again";
}

TEST(UsableCores, NoMoreThanTheMaskAndTheQuotaAllow) {
  const std::optional<unsigned> mask = AffinityCores();
  ASSERT_TRUE(mask.has_value());
  const std::optional<unsigned> quota = CgroupQuotaCores();
  // The usable count is the smaller of mask and quota when a quota exists, and never below 1.
  const unsigned expected = quota ? std::min(*mask, *quota) : *mask;
  EXPECT_EQ(UsableCores(), expected < 1 ? 1u : expected);
}

}  // namespace
