#pragma once
/// How many cores this process may run on, for sharing work out to threads:
/// the CPUs of its affinity mask (taskset, a container's cpuset), no more
/// than the CPU quota of its cgroup allows. The machine's own count says
/// nothing about that: a CI runner or a container often gives a program two
/// cores of many.

#include <optional>
#include <string>
#include <string_view>

/// The cores the calling thread may run on: AffinityCores, at most
/// CgroupQuotaCores; at least 1.
unsigned UsableCores();

/// The CPUs in the calling thread's affinity mask (a mask large enough for
/// any machine); nothing when the mask cannot be read.
std::optional<unsigned> AffinityCores();

/// The smallest number of cores that the cpu.max of the process's cgroup
/// (v2, found through /proc/self/cgroup) or of a cgroup above it allows;
/// nothing when none sets a quota or none can be read.
std::optional<unsigned> CgroupQuotaCores();
/// The same for the cgroup at Path (absolute, as in /proc/self/cgroup) of
/// the cgroup file system mounted at Root.
std::optional<unsigned> CgroupQuotaCores(const std::string& root, const std::string& path);

/// The cores that the text of a cgroup's cpu.max ("<quota> <period>", the
/// quota "max" for none) allows: quota / period rounded up, at least 1.
/// Nothing for "max" and for text that is not of that form.
std::optional<unsigned> CpuMaxCores(std::string_view text);

/// The path of the process's cgroup v2 below the cgroup file system, from
/// the text of /proc/self/cgroup (its line "0::<path>"); nothing when there
/// is no such line or its path is not absolute.
std::optional<std::string> CgroupV2Path(std::string_view procSelfCgroup);
