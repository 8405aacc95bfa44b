#pragma once
/// The tests that run out of memory on purpose limit their address space to
/// what the process uses plus a margin; this reads what it uses.

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

/// The process's address space in bytes (VmSize), 0 if unknown.
inline std::size_t AddressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) << 10;
  }
  return 0;
}
