#include "surface/exact_pipeline.h"

#include "tests/unit/surface/cells_test_util.h"
#include "tests/oracles/rational_double_description.h"
#include "surface/cell_polygons.h"
#include "surface/cell_systems.h"
#include "surface/cell_to_polygon.h"

#include "exact/gmp_memory.h"
#include "surface/polynomial_parser.h"
#include "tests/inputs/exact_inputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>

using cells_test::Term;
using cells_test::TermsOf;
using cells_test::Texts;
using Strings = std::vector<std::string>;

TEST(ExactPipelineTest, MaxZeroXYZGivesSixExactSquares) {
  const TBVertexListList cells = ComputeExactCells(cells_test::MaxZeroXYZ(), 40, 40, 40);
  ASSERT_EQ(cells.size(), 6u);
  // Pairs (0,1), (0,2), (0,3), (1,2), (1,3), (2,3).
  const std::vector<Strings> expected = {
      {"(0, -40, -40)", "(0, 0, -40)", "(0, 0, 0)", "(0, -40, 0)"},
      {"(-40, 0, -40)", "(0, 0, -40)", "(0, 0, 0)", "(-40, 0, 0)"},
      {"(-40, -40, 0)", "(0, -40, 0)", "(0, 0, 0)", "(-40, 0, 0)"},
      {"(40, 40, -40)", "(0, 0, -40)", "(0, 0, 0)", "(40, 40, 40)"},
      {"(40, -40, 40)", "(0, -40, 0)", "(0, 0, 0)", "(40, 40, 40)"},
      {"(-40, 40, 40)", "(-40, 0, 0)", "(0, 0, 0)", "(40, 40, 40)"},
  };
  for (size_t k = 0; k < cells.size(); ++k) {
    EXPECT_EQ(Texts(cells[k]), expected[k]) << "cell " << k;
  }
}

TEST(ExactPipelineTest, FewerThanTwoDistinctTermsGiveNoCell) {
  EXPECT_TRUE(ComputeExactCells({}, 40, 40, 40).empty());
  EXPECT_TRUE(ComputeExactCells({Term(1, 2, 3, 4)}, 40, 40, 40).empty());
  EXPECT_TRUE(ComputeExactCells({Term(1, 2, 3, 4), Term(1, 2, 3, 4)}, 40, 40, 40).empty());
}

TEST(ExactPipelineTest, DuplicatesAreRemovedBeforeThePairsAreFormed) {
  // max{0, 0, x}: one pair remains, the plane x = 0 cut to the box.
  const TBVertexListList cells =
      ComputeExactCells({Term(0, 0, 0, 0), Term(0, 0, 0, 0), Term(1, 0, 0, 0)}, 40, 40, 40);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].size(), 4u);
}

namespace {

std::vector<Strings> AllTexts(const TBVertexListList& cells) {
  std::vector<Strings> out;
  for (const TBVertexList& c : cells) out.push_back(Texts(c));
  return out;
}

}  // namespace

TEST(ExactPipelineTest, EqualsTheRationalMethodOnRandomPolynomials) {
  // Small integer terms with repeated exponents and collinear terms, terms
  // with five decimals, terms large enough for the GMP rows, and boxes from
  // zero width up: the result must match cell by cell, order included.
  std::mt19937 rng(7u);
  int nonEmpty = 0;
  for (int round = 0; round < 90; ++round) {
    const int kind = round % 6;
    const int n = 2 + static_cast<int>(rng() % 7);
    std::uniform_int_distribution<int> exponent(0, 2), constant(-12, 12);
    TBVectorList terms;
    for (int t = 0; t < n; ++t) {
      double a = exponent(rng), b = exponent(rng), c = exponent(rng), d = constant(rng);
      if (kind == 1) d = 2 * a - b;  // linear constants: collinear terms, proportional rows
      if (kind == 2) d += constant(rng) / 9.0;
      if (kind == 3) a *= 10000.12347, d *= 3.3e13;  // rows beyond 64 bits
      // kind 5: vertices beyond 64 bits
      if (kind == 5) a *= 10000.12347, b *= 7777.77777, c *= 3333.33333, d *= 1234.56789;
      if (kind == 4 && t > 0 && rng() % 3 == 0) {
        terms.push_back(terms[rng() % terms.size()]);  // duplicate
        continue;
      }
      terms.push_back(Term(a, b, c, d));
    }
    const int32_t mx = static_cast<int32_t>(rng() % 30);
    const int32_t my = static_cast<int32_t>(rng() % 30);
    const int32_t mz = round == 7 ? -3 : static_cast<int32_t>(rng() % 30);
    const std::vector<Strings> expected = AllTexts(rational_dd::Cells(terms, mx, my, mz));
    ASSERT_EQ(AllTexts(ComputeExactCells(terms, mx, my, mz)), expected) << "round " << round;
    for (const Strings& c : expected) nonEmpty += c.empty() ? 0 : 1;
  }
  EXPECT_GE(nonEmpty, 200);
}

namespace {

bool SlowTests() { return std::getenv("KALV_SLOW_TESTS") != nullptr; }

// Rounds random polynomials of 5 to 34 terms with random boxes: integer
// constants, constants in sevenths, and constants so large that the rows
// pass 64 bits, in turn.
std::vector<std::pair<TBVectorList, int32_t>> RandomInputs(unsigned seed, int rounds) {
  std::vector<std::pair<TBVectorList, int32_t>> inputs;
  std::mt19937 rng(seed);
  for (int round = 0; round < rounds; ++round) {
    TBVectorList terms;
    const int n = 5 + static_cast<int>(rng() % 30);
    for (int t = 0; t < n; ++t) {
      const double a = rng() % 4, b = rng() % 4, c = rng() % 3;
      double d = static_cast<double>(rng() % 25) - 12;
      if (round % 4 == 1) d += (rng() % 9) / 7.0;
      if (round % 4 == 2) d *= 3.3e13;  // rows beyond 64 bits
      terms.push_back(Term(a, b, c, d));
    }
    inputs.emplace_back(terms, static_cast<int32_t>(1 + rng() % 40));
  }
  return inputs;
}

}  // namespace

TEST(ExactPipelineTest, TheResultDoesNotDependOnTheNumberOfThreads) {
  // Random polynomials of every kind the rational test uses and the large
  // surfaces: 1, 2, 3 and 8 threads give the same cells at the same places.
  std::vector<std::pair<TBVectorList, int32_t>> inputs = RandomInputs(17u, 40);
  inputs.emplace_back(TermsOf(exact_inputs::SkewLinesPolynomial(SlowTests() ? 200 : 40)), 40);
  inputs.emplace_back(TermsOf(exact_inputs::SmoothPolynomial(SlowTests() ? 12 : 7)), 200);
  for (size_t k = 0; k < inputs.size(); ++k) {
    const auto& [terms, box] = inputs[k];
    const std::vector<Strings> one = AllTexts(ComputeExactCells(terms, box, box, box, 1));
    for (unsigned threads : {2u, 3u, 8u}) {
      ASSERT_EQ(AllTexts(ComputeExactCells(terms, box, box, box, threads)), one)
          << "input " << k << ", " << threads << " threads";
    }
  }
}

namespace {

// Every double of a polygon list, bit for bit, as one string.
std::string PolygonBits(const TPolygonList& polygons) {
  std::string bits;
  auto add = [&bits](double d) { bits.append(reinterpret_cast<const char*>(&d), sizeof d); };
  for (const TPolygon& p : polygons) {
    bits += '|';
    for (const TVertex& v : p.Vertices) add(v.X), add(v.Y), add(v.Z);
    add(p.Normal.X), add(p.Normal.Y), add(p.Normal.Z), add(p.R), add(p.G), add(p.B), add(p.Alpha);
  }
  return bits;
}

}  // namespace

TEST(ExactPipelineTest, SurfacePolygonsAreTheConvertedCellsOnAnyNumberOfThreads) {
  // Converted on the threads that make the cells, the polygons are those of
  // the cells of three or more vertices in cell order, bit for bit; rows
  // small and large, and the surfaces where most cells are solved alone.
  std::vector<std::pair<TBVectorList, int32_t>> inputs = RandomInputs(23u, 16);
  inputs.emplace_back(TermsOf(exact_inputs::SkewLinesPolynomial(40)), 40);
  inputs.emplace_back(TermsOf(exact_inputs::SmoothPolynomial(6)), 200);
  const TColor color{0.25, 0.5, 0.75};
  size_t withPolygons = 0;
  for (size_t k = 0; k < inputs.size(); ++k) {
    const auto& [terms, box] = inputs[k];
    TPolygonList expected;
    for (const TBVertexList& cell : ComputeExactCells(terms, box, box, box, 1)) {
      if (cell.size() > 2) expected.push_back(CellToPolygon(cell, color));
    }
    withPolygons += expected.empty() ? 0 : 1;
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      EXPECT_EQ(PolygonBits(ComputeSurfacePolygons(terms, box, box, box, color, threads)),
                PolygonBits(expected))
          << "input " << k << ", " << threads << " threads";
    }
  }
  EXPECT_GE(withPolygons, 10u);
  EXPECT_TRUE(ComputeSurfacePolygons({Term(1, 2, 3, 4)}, 40, 40, 40, color).empty());
}

TEST(ExactPipelineTest, FailureInsideGmpOnAHelperThreadEndsTheComputationOnce) {
  // The first term that a helper thread takes makes one of its own GMP
  // requests fail; the reserve meets it, every thread stops at its next
  // check and the computation throws std::bad_alloc once, after all ended.
  InstallGmpMemoryFunctions();
  ASSERT_TRUE(ArmGmpMemoryReserve());
  const TBVectorList terms = TermsOf(exact_inputs::SkewLinesPolynomial(30));
  const std::thread::id caller = std::this_thread::get_id();
  std::promise<void> helperStarted;
  std::shared_future<void> started = helperStarted.get_future().share();
  std::atomic<bool> armed{false}, callerWaited{false};
  const TTermHook onTerm = [&](size_t) {
    if (std::this_thread::get_id() != caller) {
      if (!armed.exchange(true)) {
        SetGmpAllocationFailureOnThisThread(3);
        helperStarted.set_value();
      }
    } else if (!callerWaited.exchange(true)) {
      started.wait();  // a helper takes a term before the caller takes many
    }
  };
  EXPECT_THROW(ComputeExactCells(terms, 40, 40, 40, 3, onTerm), std::bad_alloc);
  EXPECT_TRUE(armed.load());
  EXPECT_TRUE(GmpMemoryExhausted());
  EXPECT_FALSE(GmpMemoryReserveHeld());
  ClearGmpAllocationFailure();
  // Armed again, the same computation is whole.
  ASSERT_TRUE(ArmGmpMemoryReserve());
  EXPECT_EQ(AllTexts(ComputeExactCells(terms, 40, 40, 40, 3)),
            AllTexts(ComputeExactCells(terms, 40, 40, 40, 1)));
}

TEST(ExactPipelineTest, OtherFailuresOnAHelperThreadAreThrownAfterAllEnded) {
  const TBVectorList terms = TermsOf(exact_inputs::SkewLinesPolynomial(20));
  std::atomic<int> seen{0};
  const TTermHook onTerm = [&](size_t i) {
    seen.fetch_add(1);
    if (i == 7) throw std::runtime_error("term 7");
  };
  try {
    ComputeExactCells(terms, 40, 40, 40, 4, onTerm);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "term 7");
  }
  EXPECT_GE(seen.load(), 8);
}
