#include "view/gl_version.h"

#include <string>

int GLVersionNumber(const char* versionText) {
  if (versionText == nullptr) return 0;
  const std::string text(versionText);
  // Keep the digits only, walking the text from its end to its start.
  std::string digits;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (*it >= '0' && *it <= '9') digits.insert(digits.begin(), *it);
  }
  int number = 0;
  for (std::size_t i = 0; i < digits.size() && i < 2; ++i) {
    number = number * 10 + (digits[i] - '0');
  }
  return number;
}
