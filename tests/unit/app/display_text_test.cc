/*
 * Tests DisplayText, which keeps valid UTF-8 and writes U+FFFD in place of NUL and of each byte it
 * rejects. Table cases go through a parameterised suite named after each case; PrintTo shows the
 * raw bytes when a case fails. A further test checks that normalising the shown text gives the
 * same terms as normalising the original bytes.
 */
#include "app/display_text.h"
#include "surface/polynomial_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

// UTF-8 bytes of U+FFFD, the replacement character.
const std::string kFffd = "\xEF\xBF\xBD";

struct TDisplayCase {
  const char* Name;
  std::string Bytes;
  std::string Shown;
  /// The case as failure messages and test lists show it: its name and its
  /// bytes, every byte outside printable ASCII in hex.
  friend void PrintTo(const TDisplayCase& c, std::ostream* os) {
    *os << c.Name << " \"";
    for (const char ch : c.Bytes) {
      const auto byte = static_cast<unsigned char>(ch);
      // Backslash and quote are written in hex too, so that they cannot be confused with the
      // escapes and the closing quote.
      if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
        *os << ch;
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        *os << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
      }
    }
    *os << '"';
  }
};

class DisplayTextCase : public testing::TestWithParam<TDisplayCase> {};

TEST_P(DisplayTextCase, ReplacesEachInvalidByteAndNul) {
  EXPECT_EQ(DisplayText(GetParam().Bytes), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTextCase,
    testing::Values(
        TDisplayCase{"Ascii", "max{0,x,y,z}", "max{0,x,y,z}"},
        TDisplayCase{"ValidMultiByte",
                     "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
                     "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        TDisplayCase{"Nul", "max{0,x\0,y}"s, "max{0,x" + kFffd + ",y}"},
        TDisplayCase{"LoneContinuation", "a\x80z", "a" + kFffd + "z"},
        TDisplayCase{"CutAtTheEnd", "x\xE2\x82", "x" + kFffd + kFffd},
        TDisplayCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", kFffd + kFffd + kFffd + kFffd + kFffd},
        TDisplayCase{"Surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        TDisplayCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        TDisplayCase{"NeverUsedBytes", "\xFF\xFE", kFffd + kFffd}, TDisplayCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<TDisplayCase>& info) { return std::string(info.param.Name); });

TEST(DisplayText, DrawingTheShownTextGivesTheTermsOfTheBytes) {
  // The normaliser drops NUL and every byte outside ASCII, U+FFFD included.
  std::string bytes = "max{0\0,x\xFF,y\xC3\xBC,\xE2\x82 2z}"s;
  std::string shown = DisplayText(bytes);
  // Both texts are normalised. Only the replacements differ between them, and since those are
  // outside ASCII they are dropped like the invalid bytes.
  NormalizePolynomialText(bytes);
  NormalizePolynomialText(shown);
  EXPECT_EQ(shown, bytes);
  EXPECT_EQ(shown, "0;x;y;2z;");
}

}  // namespace
