#include "app/default_extension.h"

#include "formats/file_extension.h"

#include <filesystem>
#include <system_error>

std::string WithDefaultExtension(const std::string& name, const std::string& defaultExtension) {
  std::string extension = defaultExtension;
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  if (extension.empty()) return name;
  if (!FileExtension(name).empty()) return name;
  // A chosen file that exists under this very name is the one meant, so a
  // file without extension can still be opened or replaced.
  std::error_code error;
  if (std::filesystem::exists(name, error)) return name;
  return name + "." + extension;
}
