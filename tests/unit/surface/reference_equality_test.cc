// The program's cell computation against the frozen earlier one and against
// the straightforward rational method: every cell of three or more vertices
// the same, at the same place, vertices in the same order, bit for bit.
// Cells of fewer than three vertices give no polygon and come out empty.
#include "tests/oracles/frozen_exact_cells.h"
#include "tests/oracles/frozen_region_cells.h"
#include "tests/inputs/exact_inputs.h"
#include "surface/polynomial_parser.h"
#include "tests/unit/surface/cells_test_util.h"
#include "tests/oracles/rational_double_description.h"
#include "surface/cell_polygons.h"
#include "surface/cell_systems.h"
#include "surface/exact_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using cells_test::Term;
using cells_test::TermsOf;

/// How the constants of a random polynomial are drawn.
enum class TKind { kIntegers, kSmooth, kDecimals, kDegenerate, kHuge, kCount };

/// A random polynomial: a random choice of Count monomials x^a y^b z^c with
/// a + b + c <= Degree (each exponent at most MaxExponent), constants by Kind.
TBVectorList RandomPolynomial(std::mt19937& rng, int degree, int maxExponent, size_t count,
                              TKind kind) {
  std::vector<std::array<int, 3>> monomials;
  for (int a = 0; a <= std::min(degree, maxExponent); ++a)
    for (int b = 0; a + b <= degree && b <= maxExponent; ++b)
      for (int c = 0; a + b + c <= degree && c <= maxExponent; ++c) monomials.push_back({a, b, c});
  std::shuffle(monomials.begin(), monomials.end(), rng);
  if (monomials.size() > count) monomials.resize(count);
  std::uniform_int_distribution<int> constant(-30, 30), jitter(-3, 3);
  TBVectorList terms;
  for (const auto& [a, b, c] : monomials) {
    const int e = degree - a - b - c;
    double k = constant(rng);
    double x = a, y = b, z = c;
    switch (kind) {
      case TKind::kSmooth:
        k = -(3 * (a * a + b * b + c * c + e * e) + a * b) + jitter(rng);
        break;
      case TKind::kDecimals:
        k += constant(rng) / 7.0;
        break;
      case TKind::kDegenerate:
        // Constants linear in the exponents, a few of them moved: many terms
        // on common planes, so points, segments and cells with many tight rows.
        k = 2 * a - b + (rng() % 4 == 0 ? jitter(rng) : 0);
        break;
      case TKind::kHuge:
        x *= 10000.12347, y *= 7777.77777, k *= 3.3e13;  // beyond 64 bits
        break;
      default:
        break;
    }
    terms.push_back(Term(x, y, z, k));
  }
  if (kind == TKind::kDegenerate && terms.size() > 2) terms.push_back(terms[1]);  // a duplicate
  return terms;
}

/// The frozen earlier result with cells of fewer than three vertices emptied.
TBVertexListList ReferenceCells(const TBVectorList& terms, int32_t mx, int32_t my, int32_t mz) {
  TBVertexListList cells = reference::ComputeExactCells(terms, mx, my, mz);
  for (TBVertexList& c : cells) {
    if (c.size() < 3) c.clear();
  }
  return cells;
}

/// Empty when the two cell lists are equal bit for bit, else where they differ.
std::string Difference(const TBVertexListList& got, const TBVertexListList& want) {
  if (got.size() != want.size()) {
    return "cell count " + std::to_string(got.size()) + " != " + std::to_string(want.size());
  }
  for (size_t k = 0; k < got.size(); ++k) {
    if (got[k].size() != want[k].size()) {
      return "cell " + std::to_string(k) + ": " + std::to_string(got[k].size()) + " vertices, " +
             std::to_string(want[k].size()) + " wanted";
    }
    for (size_t v = 0; v < got[k].size(); ++v) {
      const TBVertex& a = got[k][v];
      const TBVertex& b = want[k][v];
      if (!mpq_equal(a.X.Raw(), b.X.Raw()) || !mpq_equal(a.Y.Raw(), b.Y.Raw()) ||
          !mpq_equal(a.Z.Raw(), b.Z.Raw())) {
        return "cell " + std::to_string(k) + " vertex " + std::to_string(v) + ": " +
               cells_test::Text(a) + " != " + cells_test::Text(b);
      }
    }
  }
  return "";
}

/// A random half-width: mostly small, so that many cells touch the box;
/// zero and a negative value now and then.
int32_t RandomHalfWidth(std::mt19937& rng) {
  const uint32_t r = rng() % 20;
  if (r == 0) return 0;
  if (r == 1) return -2;
  if (r < 10) return 1 + static_cast<int32_t>(rng() % 8);
  return 1 + static_cast<int32_t>(rng() % 200);
}

/// Compares Rounds random polynomials of degrees 2 to 9 with the frozen
/// earlier computation; returns the number of compared polygon cells.
int CompareWithFrozen(uint32_t seed, int rounds) {
  std::mt19937 rng(seed);
  int polygons = 0;
  for (int round = 0; round < rounds; ++round) {
    const int degree = 2 + round % 8;
    const TKind kind = static_cast<TKind>(round / 8 % static_cast<int>(TKind::kCount));
    const size_t count = 4 + rng() % 37;
    const TBVectorList terms = RandomPolynomial(rng, degree, 12, count, kind);
    const int32_t mx = RandomHalfWidth(rng), my = RandomHalfWidth(rng), mz = RandomHalfWidth(rng);
    const TBVertexListList want = ReferenceCells(terms, mx, my, mz);
    const std::string diff = Difference(ComputeExactCells(terms, mx, my, mz), want);
    EXPECT_EQ(diff, "") << "seed " << seed << " round " << round;
    if (!diff.empty()) break;
    for (const TBVertexList& c : want) polygons += c.empty() ? 0 : 1;
  }
  return polygons;
}

bool SlowTests() { return std::getenv("KALV_SLOW_TESTS") != nullptr; }

}  // namespace

TEST(ReferenceEqualityTest, EqualsTheFrozenComputationOnRandomPolynomials) {
  const int polygons = CompareWithFrozen(31u, 96);
  std::printf("compared %d polygon cells\n", polygons);
  EXPECT_GE(polygons, 1000);
}

TEST(ReferenceEqualityTest, EqualsTheFrozenComputationOnManyRandomPolynomials) {
  if (!SlowTests()) GTEST_SKIP() << "set KALV_SLOW_TESTS=1 to run";
  const int polygons = CompareWithFrozen(2024u, 1200);
  std::printf("compared %d polygon cells\n", polygons);
  EXPECT_GE(polygons, 12000);
}

TEST(ReferenceEqualityTest, EqualsTheFrozenComputationOnWholeFamilies) {
  // Every monomial of degree d, smooth and with random constants, in a box
  // that holds the whole surface and in one that cuts it.
  const bool slow = SlowTests();
  std::mt19937 rng(5u);
  for (int degree = 2; degree <= (slow ? 9 : 5); ++degree) {
    for (TKind kind : {TKind::kSmooth, TKind::kIntegers}) {
      const TBVectorList terms = RandomPolynomial(rng, degree, degree, 1000, kind);
      for (int32_t box : {200, 7}) {
        EXPECT_EQ(Difference(ComputeExactCells(terms, box, box, box),
                             ReferenceCells(terms, box, box, box)),
                  "")
            << "degree " << degree << " box " << box;
      }
    }
  }
}

TEST(ReferenceEqualityTest, EqualsTheRationalMethodOnTheBenchFamilies) {
  // Dense smooth surfaces and sparse ones (exponents up to 12), in boxes that
  // hold them and in boxes that cut their cells; the rational method is slow,
  // so the larger ones run with KALV_SLOW_TESTS only.
  const bool slow = SlowTests();
  std::mt19937 rng(11u);
  int polygons = 0;
  for (int degree = 2; degree <= (slow ? 4 : 3); ++degree) {
    const TBVectorList terms = RandomPolynomial(rng, degree, degree, 1000, TKind::kSmooth);
    for (int32_t box : {200, 9, 2}) {
      const TBVertexListList want = rational_dd::Cells(terms, box, box + 1, box + 2);
      EXPECT_EQ(Difference(ComputeExactCells(terms, box, box + 1, box + 2), want), "")
          << "smooth degree " << degree << " box " << box;
      for (const TBVertexList& c : want) polygons += c.empty() ? 0 : 1;
    }
  }
  for (int round = 0; round < (slow ? 8 : 3); ++round) {
    const size_t count = slow ? 28 : 14;
    const TBVectorList terms =
        RandomPolynomial(rng, 36, 12, count, round % 2 ? TKind::kDecimals : TKind::kIntegers);
    const int32_t box = round % 3 == 0 ? 300 : 3 + round;
    const TBVertexListList want = rational_dd::Cells(terms, box, box, box);
    EXPECT_EQ(Difference(ComputeExactCells(terms, box, box, box), want), "")
        << "sparse round " << round;
    for (const TBVertexList& c : want) polygons += c.empty() ? 0 : 1;
  }
  std::printf("compared %d polygon cells\n", polygons);
  EXPECT_GE(polygons, slow ? 600 : 100);
}

namespace {

/// Empty when the program's cells of Terms equal the previous build's (the
/// frozen region-test pipeline) point for point.
std::string DifferenceFromPrevious(const TBVectorList& terms, int32_t mx, int32_t my, int32_t mz) {
  return Difference(ComputeExactCells(terms, mx, my, mz),
                    previous::ComputeExactCells(terms, mx, my, mz));
}

}  // namespace

TEST(ReferenceEqualityTest, EqualsThePreviousBuildOnRandomPolynomials) {
  // Cells read off the regions must come out as the previous build's own
  // solves gave them: vertices, first vertex and sense.
  const bool slow = SlowTests();
  std::mt19937 rng(4711u);
  for (int round = 0; round < (slow ? 800 : 120); ++round) {
    const int degree = 2 + round % 8;
    const TKind kind = static_cast<TKind>(round / 8 % static_cast<int>(TKind::kCount));
    const TBVectorList terms = RandomPolynomial(rng, degree, 12, 4 + rng() % 37, kind);
    const int32_t mx = RandomHalfWidth(rng), my = RandomHalfWidth(rng), mz = RandomHalfWidth(rng);
    ASSERT_EQ(DifferenceFromPrevious(terms, mx, my, mz), "") << "round " << round;
  }
}

TEST(ReferenceEqualityTest, EqualsThePreviousBuildOnLargeSurfaces) {
  // The surfaces of the speed goal (the skew lines one smaller without
  // KALV_SLOW_TESTS) and whole dense families in boxes that hold and cut them.
  const bool slow = SlowTests();
  for (int n : {30, slow ? 200 : 60}) {
    const TBVectorList terms = TermsOf(exact_inputs::SkewLinesPolynomial(n));
    EXPECT_EQ(DifferenceFromPrevious(terms, 40, 40, 40), "") << "skew lines " << n;
  }
  for (int degree = 2; degree <= (slow ? 12 : 7); ++degree) {
    const TBVectorList terms = TermsOf(exact_inputs::SmoothPolynomial(degree));
    for (int32_t box : {200, 9}) {
      EXPECT_EQ(DifferenceFromPrevious(terms, box, box, box), "")
          << "dense degree " << degree << " box " << box;
    }
  }
}
