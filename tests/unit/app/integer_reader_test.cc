#include "app/integer_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

struct TCase {
  std::string Text;
  int32_t Expected;
  /// The case as failure messages and test lists show it: the quoted text,
  /// tabs written as \t, and the value it must read as.
  friend void PrintTo(const TCase& c, std::ostream* os) {
    *os << '"';
    for (const char ch : c.Text) {
      if (ch == '\t') *os << "\\t";
      else *os << ch;
    }
    *os << "\" -> " << c.Expected;
  }
};

/// A test name from the case's text: letters and digits kept, every other
/// character spelled out, the case's index in front to keep names unique.
std::string CaseName(const testing::TestParamInfo<TCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  if (info.param.Text.empty()) return name + "Empty";
  for (const char ch : info.param.Text) {
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      name += ch;
      continue;
    }
    switch (ch) {
      case ' ':
        name += "Blank";
        break;
      case '\t':
        name += "Tab";
        break;
      case '-':
        name += "Minus";
        break;
      case '+':
        name += "Plus";
        break;
      case '$':
        name += "Dollar";
        break;
      case '.':
        name += "Dot";
        break;
      default:
        name += "Other";
        break;
    }
  }
  return name;
}

class IntegerReaderTest : public testing::TestWithParam<TCase> {};

TEST_P(IntegerReaderTest, ReadsWholeText) {
  EXPECT_EQ(ReadInteger(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerReaderTest,
    testing::Values(
        // decimal with blanks, tabs and signs
        TCase{"800", 800}, TCase{"  \t42", 42}, TCase{"-5", -5}, TCase{"+7", 7}, TCase{"007", 7},
        TCase{"0", 0},
        // hexadecimal after "$" or "0x", digits in either case
        TCase{"$ff", 255}, TCase{"$FF", 255}, TCase{"0x1A", 26}, TCase{"-$10", -16},
        TCase{" 0x7fffffff", 2147483647}, TCase{"-0x80000000", INT32_MIN},
        // the signed 32-bit range, limits included
        TCase{"2147483647", 2147483647}, TCase{"-2147483648", INT32_MIN}, TCase{"2147483648", 0},
        TCase{"-2147483649", 0}, TCase{"$80000000", 0}, TCase{"99999999999999999999", 0},
        // everything else reads as 0
        TCase{"", 0}, TCase{" ", 0}, TCase{"-", 0}, TCase{"$", 0}, TCase{"0x", 0}, TCase{"abc", 0},
        TCase{"12abc", 0}, TCase{"12 ", 0}, TCase{"1 2", 0}, TCase{"- 5", 0}, TCase{"1.5", 0},
        TCase{"$fg", 0}, TCase{"0X1A", 0}, TCase{"+-1", 0}, TCase{"1e3", 0}),
    CaseName);

TEST(IntegerReaderLengthTest, TextsOf256CharactersOrMoreReadAsZero) {
  const std::string digits255 = std::string(254, '0') + "7";
  EXPECT_EQ(ReadInteger(digits255), 7);
  EXPECT_EQ(ReadInteger(std::string(255, '0') + "7"), 0);
  EXPECT_EQ(ReadInteger(std::string(254, ' ') + "7"), 7);
  EXPECT_EQ(ReadInteger(std::string(255, ' ') + "7"), 0);
}

}  // namespace
