/*
 * Table-driven tests of FormatTextNumber(value, decimals), which writes a double in fixed point
 * with the given number of decimals. Each instantiated table of TCase rows runs through
 * WritesFixedPoint, and PrintTo makes a failing row show its value at 17 digits. Separate tests
 * cover NaN and the infinities, AppendTextNumber adding to existing text, and output that does not
 * change with LC_NUMERIC.
 */
#include "formats/text_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <iomanip>
#include <ostream>
#include <cmath>
#include <limits>

namespace {

// One table row: the input double, the number of decimals, and the exact text required.
struct TCase {
  double Value;
  int Decimals;
  const char* Text;
};

/// Shows a case as the text it must give, e.g. 12.345 with 16 decimals.
void PrintTo(const TCase& c, std::ostream* os) {
  *os << std::setprecision(17) << c.Value << " with " << c.Decimals << " decimals -> \"" << c.Text
      << "\"";
}

class TextNumber : public testing::TestWithParam<TCase> {};

TEST_P(TextNumber, WritesFixedPoint) {
  const TCase& c = GetParam();
  // Some rows show the rounding rules. 1.0 / 64 is 0.015625 exactly, and at 5 decimals it rounds
  // away from zero to 0.01563. 0.5 with 0 decimals gives "1.", keeping the point.
  // 123456789012345678 keeps 16 significant digits, giving 123456789012345700, and 1e15 + 0.25 has
  // no digits left for the fraction.
  EXPECT_EQ(FormatTextNumber(c.Value, c.Decimals), c.Text) << "value " << c.Value;
}

// The polygon text file's table.
INSTANTIATE_TEST_SUITE_P(PolygonTextFile, TextNumber,
                         testing::Values(TCase{0.6, 16, "0.6000000000000000"},
                                         TCase{1.0, 16, "1.0000000000000000"},
                                         TCase{-5.0, 16, "-5.0000000000000000"},
                                         TCase{12.345, 16, "12.3450000000000000"},
                                         TCase{123.456789, 16, "123.4567890000000000"},
                                         TCase{1.0 / 3.0, 16, "0.3333333333333333"},
                                         TCase{-2.0 / 3.0, 16, "-0.6666666666666666"},
                                         TCase{-0.0, 16, "-0.0000000000000000"},
                                         TCase{20.0, 16, "20.0000000000000000"},
                                         TCase{0.5, 16, "0.5000000000000000"}));

// The POV-Ray scene's table.
INSTANTIATE_TEST_SUITE_P(PovScene, TextNumber,
                         testing::Values(TCase{150.0, 16, "150.0000000000000000"},
                                         TCase{151.0, 16, "151.0000000000000000"},
                                         TCase{12.34, 16, "12.3400000000000000"},
                                         TCase{7.123456789012345, 16, "7.1234567890123450"},
                                         TCase{0.8, 16, "0.8000000000000000"},
                                         TCase{1 - 0.9 * 1, 16, "0.1000000000000000"},
                                         TCase{0.0, 16, "0.0000000000000000"},
                                         TCase{-2.5, 16, "-2.5000000000000000"},
                                         TCase{-0.00000000000000001, 16, "-0.0000000000000000"}));

// SVG coordinates (5 decimals) and opacity (10 decimals).
INSTANTIATE_TEST_SUITE_P(
    Svg, TextNumber,
    testing::Values(TCase{325.0, 5, "325.00000"}, TCase{450.0, 5, "450.00000"},
                    TCase{562.0884934, 5, "562.08849"}, TCase{212.9115066, 5, "212.91151"},
                    TCase{-3.25, 5, "-3.25000"}, TCase{-0.000001, 5, "-0.00000"},
                    TCase{1.0, 10, "1.0000000000"}, TCase{0.7, 10, "0.7000000000"},
                    TCase{0.7 * 1.0, 10, "0.7000000000"}));

// Exact binary halves round away from zero (printf would round to even),
// and the 16-significant-digit limit counts the integer digits.
INSTANTIATE_TEST_SUITE_P(
    Rounding, TextNumber,
    testing::Values(TCase{1.0 / 64, 5, "0.01563"}, TCase{-1.0 / 64, 5, "-0.01563"},
                    TCase{3.0 / 64, 5, "0.04688"}, TCase{0.5, 0, "1."},
                    TCase{std::ldexp(1.0, -17), 16, "0.0000076293945313"},
                    TCase{1 + std::ldexp(1.0, -16), 16, "1.0000152587890630"},
                    TCase{1e15 + 0.5, 5, "1000000000000001.00000"},
                    TCase{1e15 + 0.25, 16, "1000000000000000.0000000000000000"},
                    TCase{123456789012345678.0, 16, "123456789012345700.0000000000000000"},
                    TCase{1e20, 5, "100000000000000000000.00000"},
                    TCase{9.9999999999999982, 16, "9.9999999999999980"},
                    TCase{5e-324, 16, "0.0000000000000000"},
                    TCase{-5e-324, 16, "-0.0000000000000000"}, TCase{0.00001, 5, "0.00001"},
                    TCase{0.000005, 5, "0.00001"}, TCase{0.0000049999, 5, "0.00000"}));

// The decimals argument makes no difference here: NaN, Inf and -Inf are fixed words.
TEST(TextNumberSpecial, NonFiniteValuesHaveFixedWords) {
  EXPECT_EQ(FormatTextNumber(std::numeric_limits<double>::quiet_NaN(), 16), "NaN");
  EXPECT_EQ(FormatTextNumber(std::numeric_limits<double>::infinity(), 5), "Inf");
  EXPECT_EQ(FormatTextNumber(-std::numeric_limits<double>::infinity(), 5), "-Inf");
}

TEST(TextNumberSpecial, AppendKeepsWhatIsThere) {
  std::string s = "<";
  // The number is added after the existing "<" rather than replacing it.
  AppendTextNumber(s, 2.0, 5);
  EXPECT_EQ(s, "<2.00000");
}

TEST(TextNumberSpecial, LocaleDoesNotMatter) {
  // The German locale uses a comma as the decimal separator, yet a point is expected. If the
  // locale is not installed, setlocale returns null and the check runs under the current locale.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(FormatTextNumber(0.25, 5), "0.25000");
  // The reset to "C" runs only when the German locale was actually set.
  if (old) std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
