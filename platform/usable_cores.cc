/*
 * Counts usable cores from the affinity mask, read into a CPU set that doubles in size while the
 * kernel answers EINVAL, or from the online processor count when that fails, then caps it by
 * cgroup v2 quotas. CgroupV2Path finds the process's cgroup in /proc/self/cgroup, CgroupQuotaCores
 * walks from it up to the root keeping the smallest quota, and CpuMaxCores turns each cpu.max text
 * into a count. Each failure gives nothing, so the caller falls back instead.
 */
#include "platform/usable_cores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

/// Where the cgroup v2 file system is mounted.
constexpr const char* kCgroupRoot = "/sys/fs/cgroup";

/// Reads at most a few KiB of a small kernel file; nothing when it cannot
/// be opened.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  // The "e" in the mode is glibc's close-on-exec flag.
  std::FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return std::nullopt;
  std::string text;
  char buffer[4096];
  // /proc/self/cgroup has a line per hierarchy: 64 KiB is far more.
  for (int reads = 0; reads < 16; ++reads) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
    text.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  std::fclose(f);
  return text;
}

/// The unsigned decimal number that is all of Text.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  // A sign, a space or trailing text leaves at short of end or sets an error, and a value above
  // 2^64 - 1 gives result_out_of_range.
  if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<unsigned> CpuMaxCores(std::string_view text) {
  // The kernel ends cpu.max with a newline.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view quotaText = text.substr(0, space);
  const std::optional<std::uint64_t> period = ParseNumber(text.substr(space + 1));
  if (!period || *period == 0) return std::nullopt;
  // The period is checked first, so "max 0" gives nothing as well.
  if (quotaText == "max") return std::nullopt;
  const std::optional<std::uint64_t> quota = ParseNumber(quotaText);
  if (!quota) return std::nullopt;
  // Rounds up: "150000 100000" gives 1 + 1 = 2 cores, "50000 100000" gives 0 + 1 = 1.
  const std::uint64_t cores = *quota / *period + (*quota % *period != 0);
  return static_cast<unsigned>(std::clamp<std::uint64_t>(cores, 1, UINT_MAX));
}

std::optional<std::string> CgroupV2Path(std::string_view procSelfCgroup) {
  std::string_view rest = procSelfCgroup;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // The cgroup v2 line has hierarchy 0 and an empty controller list.
    if (line.substr(0, 3) != "0::") continue;
    const std::string_view path = line.substr(3);
    if (path.empty() || path.front() != '/') return std::nullopt;
    return std::string(path);
  }
  return std::nullopt;
}

std::optional<unsigned> AffinityCores() {
  // Start with room for 1024 CPUs and grow the mask while the kernel's is
  // larger (EINVAL), up to a size no machine reaches.
  for (int cpus = 1024; cpus <= (1 << 22); cpus *= 2) {
    cpu_set_t* mask = CPU_ALLOC(cpus);
    if (!mask) return std::nullopt;
    const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, mask);
    const int rc = sched_getaffinity(0, bytes, mask);
    const int error = rc == 0 ? 0 : errno;
    const int count = rc == 0 ? CPU_COUNT_S(bytes, mask) : 0;
    CPU_FREE(mask);
    // A mask with no CPU counts as unreadable.
    if (rc == 0) return count > 0 ? std::optional<unsigned>(count) : std::nullopt;
    if (error != EINVAL) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<unsigned> CgroupQuotaCores(const std::string& root, const std::string& path) {
  // The quota of a cgroup above holds for every cgroup below it too.
  std::optional<unsigned> cores;
  std::string dir = path;
  while (true) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The root cgroup "/" reads root + "/cpu.max".
    const std::string file = root + (dir == "/" ? "" : dir) + "/cpu.max";
    if (const std::optional<std::string> text = ReadSmallFile(file)) {
      if (const std::optional<unsigned> here = CpuMaxCores(*text)) {
        cores = cores ? std::min(*cores, *here) : *here;
      }
    }
    const std::size_t slash = dir.rfind('/');
    if (dir == "/" || slash == std::string::npos) break;
    // "/a/b" becomes "/a", then "/" (slash 0 keeps the leading slash), whose file is read before
    // the loop ends.
    dir.erase(slash == 0 ? 1 : slash);
  }
  return cores;
}

std::optional<unsigned> CgroupQuotaCores() {
  const std::optional<std::string> self = ReadSmallFile("/proc/self/cgroup");
  if (!self) return std::nullopt;
  const std::optional<std::string> path = CgroupV2Path(*self);
  if (!path) return std::nullopt;
  return CgroupQuotaCores(kCgroupRoot, *path);
}

unsigned UsableCores() {
  std::optional<unsigned> cores = AffinityCores();
  if (!cores) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    cores = online > 0 ? static_cast<unsigned>(online) : 1u;
  }
  // The quota also caps the online count taken when the mask could not be read.
  if (const std::optional<unsigned> quota = CgroupQuotaCores()) cores = std::min(*cores, *quota);
  return std::max(*cores, 1u);
}
