#include "app/default_extension.h"

#include <filesystem>
#include <system_error>

std::string WithDefaultExtension(const std::string& name, const std::string& defaultExtension) {
  std::string extension = defaultExtension;
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  if (extension.empty()) return name;
  const size_t slash = name.find_last_of('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (name.find('.', base) != std::string::npos) return name;
  // A chosen file that exists under this very name is the one meant, so a
  // file without extension can still be opened or replaced.
  std::error_code error;
  if (std::filesystem::exists(name, error)) return name;
  return name + "." + extension;
}
