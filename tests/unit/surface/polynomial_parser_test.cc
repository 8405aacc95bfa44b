#include "surface/polynomial_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

/// One term as numerators over 100000 (X, Y, Z, W).
struct TTermNums {
  int64_t X, Y, Z, W;
};

constexpr int64_t U = 100000;  // 1 as a numerator over RationalScale

struct TParseCase {
  std::string Text;
  std::vector<TTermNums> Terms;
};

/// The number k/100000 written as "k" for readable failures.
std::string Numerator(const TBruch& b) {
  TBruch scaled(b);
  scaled.MulInt(RationalScale);
  return scaled.ToString();
}

/// Parsed terms as numerators over 100000, for failure messages.
std::string Describe(const TBVectorList& terms) {
  std::string s;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + text.
  for (const TBVector& t : terms) {
    s += "(";
    s += Numerator(t.X) + ", " + Numerator(t.Y) + ", " + Numerator(t.Z) + ", " + Numerator(t.W);
    s += ") ";
  }
  return s;
}

/// Expected terms in the same form.
std::string Describe(const std::vector<TTermNums>& terms) {
  std::string s;
  for (const TTermNums& t : terms) {
    s += "(";
    s += std::to_string(t.X) + "/1, " + std::to_string(t.Y) + "/1, " + std::to_string(t.Z) +
         "/1, " + std::to_string(t.W) + "/1) ";
  }
  return s;
}

/// True when B is exactly Num/100000.
bool SameValue(const TBruch& b, int64_t num) {
  return mpq_equal(b.Raw(), TBruch(static_cast<int32_t>(num), RationalScale).Raw()) != 0;
}

/// The terms of a typed text, as the draw command makes them.
TBVectorList Parse(const std::string& typed) {
  std::string s = typed;
  NormalizePolynomialText(s);
  TBVectorList terms;
  ParsePolynomialTerms(s, terms, 0);
  EXPECT_TRUE(s.empty()) << "the parser consumes its text";
  return terms;
}

TEST(PolynomialParser, EdgeCaseTable) {
  const std::vector<TTermNums> base = {{0, 0, 0, 0}, {U, 0, 0, 0}, {0, U, 0, 0}, {0, 0, U, 0}};
  const std::vector<TTermNums> zero = {{0, 0, 0, 0}};
  const std::vector<TTermNums> x = {{U, 0, 0, 0}};
  const std::string minusSign = "\xE2\x88\x92";  // U+2212 in UTF-8
  const std::vector<TParseCase> cases = {
      {"max{0,x,y,z}", base},
      {"MAX{ 0 , X , Y , Z }", base},
      {"0,x,y,z", base},
      {"max{0,x,y,z", base},
      {"max{-1+2x, x+y, 3z}", {{2 * U, 0, 0, -U}, {U, U, 0, 0}, {0, 0, 3 * U, 0}}},
      {"max{ 3x + 2y - z + 1.5 }", {{3 * U, 2 * U, -U, 150000}}},
      {"1+2x-3y", {{2 * U, -3 * U, 0, U}}},
      {"3-2.5y+z", {{0, -250000, U, 3 * U}}},
      {"-.5x", {{-50000, 0, 0, 0}}},
      {"x-1.5", {{U, 0, 0, -150000}}},
      {"", zero},
      {"max{}", zero},
      {",", zero},
      {"max{,}", zero},
      {"max{,,,}", {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"3,,x", {{0, 0, 0, 3 * U}, {0, 0, 0, 0}, {U, 0, 0, 0}}},
      {",x", x},
      {",,x", {{0, 0, 0, 0}, {U, 0, 0, 0}}},
      {"x;;", {{U, 0, 0, 0}, {0, 0, 0, 0}}},
      {"x+x", x},
      {"1+x+x", x},
      {"-x-x", {{-U, 0, 0, 0}}},
      {"3x-x", {{3 * U, 0, 0, 0}}},
      {"xyz", {{U, U, U, 0}}},
      {"x2", {{U, 0, 0, 2 * U}}},
      {"x.5", {{U, 0, 0, 50000}}},
      {"2x3y", {{2 * U, 3 * U, 0, 0}}},
      {"2y3x", {{0, 0, 0, 2 * U}}},
      {"2 x", {{2 * U, 0, 0, 0}}},
      {"2*x", {{2 * U, 0, 0, 0}}},
      {"1/2x", {{12 * U, 0, 0, 0}}},
      {"1e3", {{0, 0, 0, 13 * U}}},
      {minusSign + "x", x},
      {"max{" + minusSign + "1+x, \xC3\xA4y}", {{U, 0, 0, U}, {0, U, 0, 0}}},
      {"max(0,x)", {{U, 0, 0, 0}, {U, 0, 0, 0}}},
      {"min{x,y}", {{U, 0, 0, 0}, {0, U, 0, 0}}},
      {"1.2.3", zero},
      {".x", zero},
      {"5--3x", {{0, 0, 0, 5 * U}}},
      {"0.29x", {{28999, 0, 0, 0}}},
      {"0.3", {{0, 0, 0, 29999}}},
  };
  for (const TParseCase& c : cases) {
    const TBVectorList terms = Parse(c.Text);
    bool same = terms.size() == c.Terms.size();
    for (std::size_t i = 0; same && i < terms.size(); ++i) {
      const TTermNums& e = c.Terms[i];
      same = SameValue(terms[i].X, e.X) && SameValue(terms[i].Y, e.Y) &&
             SameValue(terms[i].Z, e.Z) && SameValue(terms[i].W, e.W);
    }
    EXPECT_TRUE(same) << "text \"" << c.Text << "\"\n  got      " << Describe(terms)
                      << "\n  expected " << Describe(c.Terms);
  }
}

TEST(PolynomialParser, NormalisedForms) {
  const std::pair<std::string, std::string> cases[] = {
      {"max{0,x,y,z}", "0;x;y;z;"},
      {"max(0,x)", "x0;x;"},
      {"a{b{X, Y;Z}", "x;y;z;"},  // only through the first brace
      {"{;;", ";"},               // one leading ";" goes, the rest stays
      {"\t{ \xE2\x88\x92 }", ""},
      {"", ""},
  };
  for (const auto& [typed, normal] : cases) {
    std::string s = typed;
    NormalizePolynomialText(s);
    EXPECT_EQ(s, normal) << typed;
  }
}

TEST(PolynomialParser, StartIndexAndSizing) {
  TBVectorList terms;
  terms.resize(2);
  std::string s = "x;y;";
  ParsePolynomialTerms(s, terms, 2);
  ASSERT_EQ(terms.size(), 4u);
  EXPECT_TRUE(EqualBVector(terms[0], TBVector{}));
  EXPECT_TRUE(EqualBVector(terms[2], MakeBVector(1, 0, 0, 0)));
  EXPECT_TRUE(EqualBVector(terms[3], MakeBVector(0, 1, 0, 0)));
}

TEST(PolynomialNumberReader, WholeTextOrZero) {
  const std::string longDigits(255, '1');
  const std::pair<std::string, double> cases[] = {
      {"5", 5},
      {"-2.5", -2.5},
      {"+.5", 0.5},
      {"5.", 5},
      {"007", 7},
      {"-0", 0},
      {"", 0},
      {"+", 0},
      {"-", 0},
      {".", 0},
      {"+.", 0},
      {"--3", 0},
      {"+-3", 0},
      {"1.2.3", 0},
      {"1x", 0},
      {"3;", 0},
      {"1 ", 0},
      {"12x", 0},
      // Exactly the limit is read; one more character is too long.
      {"0." + std::string(253, '0'), 0},
      {std::string(254, '0') + "7", 7},
      {std::string(255, '0') + "7", 0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ReadPolynomialNumber(text), value) << "\"" << text << "\"";
  }
  EXPECT_GT(ReadPolynomialNumber(longDigits), 1e254);
  EXPECT_EQ(ReadPolynomialNumber(longDigits + "1"), 0);
}

TEST(PolynomialNumberReader, ExtendedAccumulationThenOneRounding) {
  // 4701349 / 10^6 formed in extended precision and then rounded to double
  // lands one unit above the correctly rounded double (0x1.2ce2e6ea85447p+2),
  // which a double accumulation or strtod would give.
  EXPECT_EQ(ReadPolynomialNumber("4.701349"), 0x1.2ce2e6ea85448p+2);
  EXPECT_EQ(ReadPolynomialNumber("-67.335839"), -0x1.0d57e62dc6e2ap+6);
  // 2^64 + 1 is exact in no double: the extended sum rounds once.
  EXPECT_EQ(ReadPolynomialNumber("18446744073709551617"), 0x1p64);
}

}  // namespace
