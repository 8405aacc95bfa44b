/*
 * Extracts a file name's extension and upper-cases ASCII letters, so that extensions can be
 * compared without regard to case.
 */
#include "formats/file_extension.h"

std::string FileExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  // A dot inside a directory name, as in "a.b/c", yields no extension.
  if (name.find('/', dot + 1) != std::string::npos) return {};
  return name.substr(dot);
}

std::string UpperCaseAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}
