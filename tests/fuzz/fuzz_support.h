#pragma once
/// Shared pieces of the fuzz drivers: a scratch file that holds the
/// current input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

/// A file of this process in the temporary directory, named once and
/// removed when the process ends.
inline const std::string& ScratchFile(const char* tag) {
  struct TScratch {
    std::string Path;
    ~TScratch() { std::remove(Path.c_str()); }
  };
  static const TScratch scratch{[tag] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kalv-fuzz-" + tag + "-" +
           std::to_string(getpid());
  }()};
  return scratch.Path;
}

/// Writes Size bytes of Data as the whole scratch file.
inline void WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}
