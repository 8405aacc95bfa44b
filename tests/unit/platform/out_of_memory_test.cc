#include "platform/out_of_memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace {

/// The address space the process holds now, from its status (VmSize).
std::size_t AddressSpaceNow() {
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    if (field == "VmSize:") {
      std::size_t kib = 0;
      status >> kib;
      return kib << 10;
    }
  }
  return 0;
}

TEST(AddressSpaceRoom, SaysWhetherSoMuchCanBeMappedUnderTheLimit) {
  constexpr std::size_t MiB = std::size_t{1} << 20;
  EXPECT_TRUE(AddressSpaceRoom(256 * MiB)) << "no limit: room";
  // In a child, under a limit 64 MiB above what it holds: 16 MiB fit,
  // 256 MiB do not, and asking reserves nothing (the same again fits).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::size_t now = AddressSpaceNow();
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = now + 64 * MiB;
    if (now == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    const bool small =
        AddressSpaceRoom(16 * MiB) && AddressSpaceRoom(48 * MiB) && AddressSpaceRoom(48 * MiB);
    const bool large = AddressSpaceRoom(256 * MiB);
    _exit(small && !large ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong answer, 2: the limit could not be set";
}

}  // namespace
