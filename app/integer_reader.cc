#include "app/integer_reader.h"

#include <limits>

namespace {

/// Texts this long or longer are never numbers.
constexpr size_t MaxIntegerTextLength = 256;

/// The value of one digit in the given base, or -1 when C is none.
int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

int32_t ReadInteger(std::string_view text) {
  if (text.size() >= MaxIntegerTextLength) return 0;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (text.substr(i, 2) == "0x") {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return 0;  // no digits at all
  // The magnitude may reach 2^31 for the most negative value.
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i], base);
    if (d < 0) return 0;
    value = value * base + d;
    if (value > limit) return 0;
  }
  return static_cast<int32_t>(negative ? -value : value);
}
