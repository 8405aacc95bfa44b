/*
 * Tests for building random max-polynomials: a fed generator stands in for the random source, so
 * each term constant and the polynomial's text and terms can be checked exactly. DrawFor turns a
 * wanted constant into the draw that yields it, and Feed hands such draws out in order while
 * counting them. The edge cases pin where the mapping from a draw to a constant switches between
 * values. The last test seeds the real generator and checks how often each value appears.
 */
#include "surface/random_polynomial.h"

#include "platform/random.h"
#include "surface/polynomial_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

/// A generator value, a multiple of 2^-32 as a 32-bit generator gives, in
/// the middle of the interval that truncates to V.
double DrawFor(int v) {
  // The expected values imply the constant is the draw times 40, minus 20, cut toward zero; each
  // half-open step 1/40 wide gives one value, and the +-0.5 puts the draw mid-step. Example: v =
  // -7 gives 12.5/40 = 0.3125, then 0.3125*40-20 = -7.5, which truncates to -7. Zero gets the
  // whole span from -1 to 1, so 0.5 lies at its centre.
  const double middle = v == 0 ? 0.5 : (v + 20 + (v > 0 ? 0.5 : -0.5)) / 40.0;
  // Rounding down to a multiple of 2^-32 moves the draw by less than 2^-32, far less than half a
  // step, so it stays in the same step.
  return std::floor(middle * 0x1p32) * 0x1p-32;
}

/// A generator that hands out the values for Constants in order.
std::function<double()> Feed(const std::vector<int>& constants, int* draws) {
  // The lambda keeps its own copy of the constants. Each call advances the caller's counter, and
  // at() throws if more draws are made than constants were given.
  return
      [constants, draws]() { return DrawFor(constants.at(static_cast<std::size_t>((*draws)++))); };
}

/// True when T is exactly the integer term (X, Y, Z, W).
bool SameTerm(const TBVector& t, int x, int y, int z, int w) {
  return EqualBVector(t, TBVector{TBruch(x, 1), TBruch(y, 1), TBruch(z, 1), TBruch(w, 1)});
}

TEST(RandomPolynomial, Degree2Example) {
  const std::vector<int> constants = {3, -7, 0, 12, -1, 5, 0, -19, 8, 2};
  int draws = 0;
  TBVectorList terms;
  const std::string text =
      MakeRandomPolynomial(RandomDegree2TermCount, Feed(constants, &draws), terms);
  EXPECT_EQ(text, "max{ 3; -7+x; 0+y; 12+z; -1+x+y; 5+y+z; 0+x+z; -19+2x; 8+2y; 2+2z }");
  EXPECT_EQ(draws, 10);
  // Each row is x, y, z exponents, then the constant.
  const int expected[10][4] = {{0, 0, 0, 3},  {1, 0, 0, -7}, {0, 1, 0, 0}, {0, 0, 1, 12},
                               {1, 1, 0, -1}, {0, 1, 1, 5},  {1, 0, 1, 0}, {2, 0, 0, -19},
                               {0, 2, 0, 8},  {0, 0, 2, 2}};
  ASSERT_EQ(terms.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    const int* e = expected[k];
    EXPECT_TRUE(SameTerm(terms[k], e[0], e[1], e[2], e[3])) << "row " << k;
  }
}

TEST(RandomPolynomial, Degree3ExampleParsesBackToItsTerms) {
  const std::vector<int> constants = {-4, 11, 0, 7,   -15, 2,  19, -1, 0,   6,
                                      -8, 13, 4, -12, 9,   -3, 0,  17, -11, 1};
  int draws = 0;
  TBVectorList terms;
  const std::string text =
      MakeRandomPolynomial(RandomDegree3TermCount, Feed(constants, &draws), terms);
  EXPECT_EQ(text, "max{ -4; 11+x; 0+y; 7+z; -15+x+y; 2+y+z; 19+x+z; -1+2x; 0+2y; 6+2z; -8+x+y+z; "
                  "13+2x+y; 4+x+2y; -12+2y+z; 9+y+2z; -3+2x+z; 0+x+2z; 17+3x; -11+3y; 1+3z }");
  EXPECT_EQ(draws, 20);
  ASSERT_EQ(terms.size(), 20u);
  EXPECT_TRUE(SameTerm(terms[10], 1, 1, 1, -8));
  EXPECT_TRUE(SameTerm(terms[17], 3, 0, 0, 17));
  EXPECT_TRUE(SameTerm(terms[19], 0, 0, 3, 1));

  // Normalizing first is needed because the parser reads normalized text. The terms must then
  // match the generated ones in the same order.
  std::string s = text;
  NormalizePolynomialText(s);
  TBVectorList parsed;
  ParsePolynomialTerms(s, parsed, 0);
  ASSERT_EQ(parsed.size(), terms.size());
  for (std::size_t k = 0; k < terms.size(); ++k) {
    EXPECT_TRUE(EqualBVector(parsed[k], terms[k])) << "row " << k;
  }
}

TEST(RandomPolynomial, ConstantsAtTheEdges) {
  const std::pair<double, int> cases[] = {
      {0.0, -20},                                    // the only value that gives -20
      {0x1p-32, -19},                                // everything else above 0 stays above -20
      {0.5 - 0x1p-32, 0},                            // a negative product just above -1
      {0.5, 0},           {21.0 / 40 - 0x1p-32, 0},  // just below 1
      {1 - 0x1p-32, 19},                             // 20 never occurs
      {1 - 0x1p-53, 19},
  };
  // The third case is just below zero. The fifth case is just below 1 after scaling, so both
  // truncate to 0.
  for (const auto& [r, v] : cases) EXPECT_EQ(RandomTermConstant(r), v) << r;

  // A constant truncated from just below zero is written "0", not "-0".
  TBVectorList terms;
  const std::string text = MakeRandomPolynomial(
      RandomDegree2TermCount, [] { return 0.5 - 0x1p-32; }, terms);
  // Every draw here is 0.5 - 2^-32, which scales to a value just below zero.
  EXPECT_EQ(text, "max{ 0; 0+x; 0+y; 0+z; 0+x+y; 0+y+z; 0+x+z; 0+2x; 0+2y; 0+2z }");
}

TEST(RandomPolynomial, ZeroIsTwiceAsLikelyAndTwentyNeverOccurs) {
  // A fixed seed keeps the counts the same on every run.
  SeedRandom(20261215);
  std::map<int, int> count;
  TBVectorList terms;
  const int rounds = 20000;
  for (int i = 0; i < rounds; ++i) {
    MakeRandomPolynomial(RandomDegree3TermCount, RandomUniform, terms);
    for (const TBVector& t : terms) {
      ++count[static_cast<int>(t.W.ToDouble())];
    }
  }
  // 400000 draws: about 20000 zeros, 10000 of each other value.
  EXPECT_EQ(count.count(20), 0u);
  EXPECT_GE(count.begin()->first, -20);
  EXPECT_LE(count.rbegin()->first, 19);
  // Zero covers two steps, so its count should be about twice that of any one other value.
  const double ratio5 = static_cast<double>(count[0]) / count[5];
  const double ratioMinus5 = static_cast<double>(count[0]) / count[-5];
  EXPECT_GT(ratio5, 1.9);
  EXPECT_LT(ratio5, 2.1);
  EXPECT_GT(ratioMinus5, 1.9);
  EXPECT_LT(ratioMinus5, 2.1);
  for (int v = -19; v <= 19; ++v) {
    if (v == 0) continue;
    EXPECT_GT(count[v], 9000) << v;
    EXPECT_LT(count[v], 11000) << v;
  }
}

}  // namespace
