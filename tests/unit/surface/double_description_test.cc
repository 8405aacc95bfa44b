/*
 * Tests the double-description step, which turns each cell system into the generators of its cone.
 * Worked examples check the rational oracle's pieces: start cone, cuts, adjacency, proportionality
 * and sign split. Systems come from BuildCellSystems over a box. Rows 0 to 3 are the box rows, and
 * cutting starts at row 4. Generators are compared as text lists, so order matters. Random systems
 * check that the 64-bit engines, the engine that makes generators from rows, and the GMP fallback
 * all give exactly the straightforward oracle's list.
 */
#include "tests/unit/surface/cells_test_util.h"
#include "tests/unit/surface/engine_test_util.h"
#include "tests/oracles/bvector_arithmetic.h"
#include "tests/oracles/rational_double_description.h"
#include "tests/oracles/straightforward_cell_systems.h"
#include "surface/cell_systems.h"
#include "surface/double_description_engine.h"

#include <gtest/gtest.h>

#include <random>

using cells_test::Term;
using cells_test::Texts;
using Strings = std::vector<std::string>;
using engine_test::EngineGenerators;
using rational_dd::AllProportional;
using rational_dd::AreAdjacent;
using rational_dd::CutByHalfspace;
using rational_dd::InitBoxCone;
using rational_dd::SplitBySign;
using rational_dd::Straightforward;

namespace {

// Builds the systems of every term pair in the cube of half-width Box and returns the one at
// PairIndex. at() throws when there are fewer systems.
TBVectorList SystemOfPair(const TBVectorList& terms, size_t pairIndex, int box) {
  TBVectorListList systems;
  BuildCellSystems(terms, systems, box, box, box);
  return systems.at(pairIndex);
}

}  // namespace

// Traces pair 0 of max{0,x,y,z} in the box of half-width 40, a system of eleven rows. The first
// entry is the start cone: the rays -x, -y, -z and the corner (40,40,40,1). Each later entry is
// the list after one more cut.
TEST(DoubleDescriptionTest, WorkedExampleListAfterEveryCut) {
  const TBVectorList s = SystemOfPair(cells_test::MaxZeroXYZ(), 0, 40);
  ASSERT_EQ(s.size(), 11u);
  const std::vector<Strings> after = {
      {"(-1, 0, 0, 0)", "(0, -1, 0, 0)", "(0, 0, -1, 0)", "(40, 40, 40, 1)"},
      {"(40, 40, 40, 1)", "(0, -1, 0, 0)", "(0, 0, -1, 0)", "(-40, 40, 40, 1)"},
      {"(40, 40, 40, 1)", "(-40, 40, 40, 1)", "(0, 0, -1, 0)", "(40, -40, 40, 1)",
       "(-40, -40, 40, 1)"},
      {"(40, 40, 40, 1)", "(-40, 40, 40, 1)", "(40, -40, 40, 1)", "(-40, -40, 40, 1)",
       "(40, 40, -40, 1)", "(-40, 40, -40, 1)", "(40, -40, -40, 1)", "(-40, -40, -40, 1)"},
      {"(40, 40, 40, 1)", "(40, -40, 40, 1)", "(40, 40, -40, 1)", "(40, -40, -40, 1)",
       "(0, 40, 40, 1)", "(0, -40, 40, 1)", "(0, 40, -40, 1)", "(0, -40, -40, 1)"},
      {"(0, 40, 40, 1)", "(0, -40, 40, 1)", "(0, 40, -40, 1)", "(0, -40, -40, 1)"},
      {"(0, -40, 40, 1)", "(0, -40, -40, 1)", "(0, 0, 40, 1)", "(0, 0, -40, 1)"},
      {"(0, -40, -40, 1)", "(0, 0, -40, 1)", "(0, -40, 0, 1)", "(0, 0, 0, 1)"},
  };
  TBVectorList gens;
  InitBoxCone(gens, 40, 40, 40);
  EXPECT_EQ(Texts(gens), after[0]);
  // Cut n uses row n and looks only at rows below n when judging adjacency. The list after cut n
  // is after[n - 3], so cut 4 is checked against after[1]. Cuts 4 to 6 close the box down to its
  // eight corners.
  for (int n = 4; n <= 10; ++n) {
    CutByHalfspace(gens, s[n], s, n);
    EXPECT_EQ(Texts(gens), after[n - 3]) << "after cut " << n;
  }
  // The integer engine on the whole system must end on the oracle's last list, in the same order.
  const TBVectorList fast = EngineGenerators(s, 40, 40, 40);
  EXPECT_EQ(Texts(fast), after.back());
}

// AreAdjacent(a, b, s, N) judges two generators by the rank of the tight rows among the first N,
// not by how many rows are tight.
TEST(DoubleDescriptionTest, AdjacencyCountsRankNotRows) {
  const TBVectorList s = SystemOfPair(cells_test::MaxZeroXYZ(), 0, 40);
  // Before cut 9: rows 7 and 8 are each other's negative.
  EXPECT_FALSE(AreAdjacent(Term(0, -40, 40, 1), Term(0, 40, -40, 1), s, 9));
  // Flipping only the sign of y keeps both points on the edge z = 40 of the square x = 0, so they
  // are adjacent.
  EXPECT_TRUE(AreAdjacent(Term(0, -40, 40, 1), Term(0, 40, 40, 1), s, 9));
  // Cut 7: corners across the x-edge are adjacent, across a face diagonal not.
  EXPECT_TRUE(AreAdjacent(Term(40, 40, 40, 1), Term(-40, 40, 40, 1), s, 7));
  EXPECT_FALSE(AreAdjacent(Term(40, 40, 40, 1), Term(-40, -40, 40, 1), s, 7));
  // Rows from index N on never count.
  EXPECT_FALSE(AreAdjacent(Term(0, -40, 40, 1), Term(0, 40, 40, 1), s, 7));
}

// A list passes when all its vectors lie on one line through the origin. Negative multiples and
// zero vectors count, and the empty list and a single vector pass. Two independent directions
// fail.
TEST(DoubleDescriptionTest, AllProportional) {
  struct Case {
    TBVectorList list;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{Term(0, 0, 0, 0), Term(2, 0, 0, 4), Term(-1, 0, 0, -2)}, true},
      {{Term(1, 0, 0, 0), Term(0, 1, 0, 0)}, false},
      {{}, true},
      {{Term(1, 2, 3, 4)}, true},
      {{Term(0, 0, 0, 0), Term(0, 0, 0, 0)}, true},
      {{Term(1, 2, 0, 0), Term(2, 4, 0, 0), Term(1, 2, 0, 1)}, false},
      {{Term(0, 0, 3, 0), Term(0, 0, -0.5, 0), Term(0, 0, 0, 0)}, true},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    // Each case passes a copy, so the table stays as written whatever the call does to its
    // argument.
    TBVectorList copy = cases[k].list;
    EXPECT_EQ(AllProportional(copy), cases[k].expected) << "case " << k;
  }
}

TEST(DoubleDescriptionTest, SplitBySignKeepsOrderAndInput) {
  const TBVectorList list = {Term(1, 0, 0, 0), Term(-1, 0, 0, 0), Term(0, 1, 0, 0),
                             Term(2, 0, 0, 0), Term(-3, 0, 0, 0)};
  TBVectorList neg, zero, pos;
  // Entries are sorted by sign against (1,0,0,0), here the sign of x, and each output keeps input
  // order. For example, (-1,0,0,0) and (-3,0,0,0) land in neg in that order.
  SplitBySign(Term(1, 0, 0, 0), neg, zero, list, pos);
  EXPECT_EQ(Texts(neg), (Strings{"(-1, 0, 0, 0)", "(-3, 0, 0, 0)"}));
  EXPECT_EQ(Texts(zero), (Strings{"(0, 1, 0, 0)"}));
  EXPECT_EQ(Texts(pos), (Strings{"(1, 0, 0, 0)", "(2, 0, 0, 0)"}));
  EXPECT_EQ(list.size(), 5u);
}

// Covers degenerate cells. For pair 2, the terms 0 and x+y tie only where x = y = 0, which leaves
// a segment along z. For pair 3, the terms 0 and x+y+z tie only at the origin. The terms x and x+3
// never tie, so their cell has no generators.
TEST(DoubleDescriptionTest, SpecialCells) {
  struct Case {
    const char* name;
    TBVectorList terms;
    size_t pair;
    Strings expected;
  };
  const std::vector<Case> cases = {
      {"segment of max{0,x,y,x+y}",
       {Term(0, 0, 0, 0), Term(1, 0, 0, 0), Term(0, 1, 0, 0), Term(1, 1, 0, 0)},
       2,
       {"(0, 0, 40, 1)", "(0, 0, -40, 1)"}},
      {"point of max{0,x,y,z,x+y+z}",
       {Term(0, 0, 0, 0), Term(1, 0, 0, 0), Term(0, 1, 0, 0), Term(0, 0, 1, 0), Term(1, 1, 1, 0)},
       3,
       {"(0, 0, 0, 1)"}},
      {"empty cell of equal exponents", {Term(1, 0, 0, 0), Term(1, 0, 0, 3)}, 0, {}},
  };
  for (const Case& c : cases) {
    const TBVectorList s = SystemOfPair(c.terms, c.pair, 40);
    const TBVectorList fast = EngineGenerators(s, 40, 40, 40);
    EXPECT_EQ(Texts(fast), c.expected) << c.name;
    // The straightforward oracle must give the same list, so both methods agree on these
    // degenerate cases.
    EXPECT_EQ(Texts(Straightforward(s, 40, 40, 40)), c.expected) << c.name;
  }
}

// With half-widths 3, 5 and 7, the three lower box cuts must leave the corners in the cube's
// order: the sign of x flips fastest, then y, then z.
TEST(DoubleDescriptionTest, BoxCornersInOrderForUnequalHalfWidths) {
  TBVectorListList systems;
  BuildCellSystems(cells_test::MaxZeroXYZ(), systems, 3, 5, 7);
  TBVectorList gens;
  InitBoxCone(gens, 3, 5, 7);
  for (int n = 4; n <= 6; ++n) CutByHalfspace(gens, systems[0][n], systems[0], n);
  EXPECT_EQ(Texts(gens),
            (Strings{"(3, 5, 7, 1)", "(-3, 5, 7, 1)", "(3, -5, 7, 1)", "(-3, -5, 7, 1)",
                     "(3, 5, -7, 1)", "(-3, 5, -7, 1)", "(3, -5, -7, 1)", "(-3, -5, -7, 1)"}));
}

TEST(DoubleDescriptionTest, EngineEqualsStraightforwardOnRandomSystems) {
  // Random integer terms (some with five-decimal or large coefficients, so
  // the GMP fallback runs too) and random boxes: the kept-tight-set engine
  // must give the very same list, order included.
  std::mt19937 rng(20240611u);
  int checked = 0, nonEmpty = 0, madeFromRows = 0;
  for (int round = 0; round < 60; ++round) {
    // Each round has 2 to 7 terms, and kind cycles through 0 to 3 by round.
    const int n = 2 + static_cast<int>(rng() % 6);
    const int kind = round % 4;
    std::uniform_int_distribution<int> exponent(-3, 3), constant(-25, 25);
    TBVectorList terms;
    for (int t = 0; t < n; ++t) {
      double a = exponent(rng), b = exponent(rng), c = exponent(rng), d = constant(rng);
      if (kind == 2) d += constant(rng) / 7.0;                          // five decimals
      if (kind == 3) a *= 4321.98765, b *= 777.77777, d *= 1234.56789;  // GMP fallback
      terms.push_back(Term(a, b, c, d));
    }
    // Duplicates are removed before the systems are built, so no pair joins two equal terms.
    RemoveDuplicateTerms(terms);
    // Half-widths run from 1 to 50. Kind 1 uses the same width on all three axes.
    const int32_t mx = 1 + static_cast<int32_t>(rng() % 50);
    const int32_t my = kind == 1 ? mx : 1 + static_cast<int32_t>(rng() % 50);
    const int32_t mz = kind == 1 ? mx : 1 + static_cast<int32_t>(rng() % 50);
    TBVectorListList systems;
    BuildCellSystems(terms, systems, mx, my, mz);
    for (const TBVectorList& s : systems) {
      bool fromRows = false;
      // Each system is solved with the from-rows engine tried first, recording whether it
      // answered, and again with the combining engine first. Both results must equal the oracle's
      // list.
      const TBVectorList fast =
          EngineGenerators(s, mx, my, mz, engine_test::TFirstEngine::kFromRows, &fromRows);
      const Strings expected = Texts(Straightforward(s, mx, my, mz));
      ASSERT_EQ(Texts(fast), expected) << "round " << round;
      ASSERT_EQ(Texts(EngineGenerators(s, mx, my, mz, engine_test::TFirstEngine::kCombining)),
                expected)
          << "round " << round;
      ++checked;
      madeFromRows += fromRows ? 1 : 0;
      // Only kind 0 systems of more than eight rows get the extra rows. One is a doubled copy of a
      // row taken from index 7 on, the other a zero row, each inserted at index 4 or later so the
      // box rows stay first.
      if (kind == 0 && s.size() > 8) {
        // Not cleaned: a zero row and a positive multiple of a row put back in.
        TBVectorList raw = s;
        TBVector twice = raw[7 + rng() % (raw.size() - 7)];
        ScaleBVectorInt(2, twice);
        raw.insert(raw.begin() + 4 + static_cast<long>(rng() % (raw.size() - 3)), twice);
        raw.insert(raw.begin() + 4 + static_cast<long>(rng() % (raw.size() - 3)), Term(0, 0, 0, 0));
        const TBVectorList rawFast = EngineGenerators(raw, mx, my, mz);
        ASSERT_EQ(Texts(rawFast), Texts(Straightforward(raw, mx, my, mz))) << "round " << round;
      }
      nonEmpty += expected.empty() ? 0 : 1;
    }
  }
  // These bounds make sure enough systems, non-empty cells and from-rows solves occurred.
  // madeFromRows staying below checked shows that some systems went to the other engines.
  EXPECT_GE(checked, 300);
  EXPECT_GE(nonEmpty, 100);
  // Both the systems of small rows and the others (kind 3) ran.
  EXPECT_GE(madeFromRows, 200);
  EXPECT_LT(madeFromRows, checked);
}

TEST(DoubleDescriptionTest, GeneratorsFromRowsOnlyBelowTheirRowBound) {
  // The engine that makes generators from rows takes rows strictly below
  // 2^29 and leaves every other system, before any cut, to the others; at
  // the bound itself it gives the same list as the combining engine.
  for (const int64_t big : {TMinorArith::kRowLimit - 1, TMinorArith::kRowLimit}) {
    // Every system holds a row Ti - Tl with x component -big or big.
    const TBVectorList terms = {Term(0, 0, 0, 0), Term(0, 1, 0, -1), Term(0, 0, 1, -2),
                                Term(0, 1, 1, 1), Term(static_cast<double>(big), 1, 0, 0)};
    TBVectorListList systems;
    BuildCellSystems(terms, systems, 20, 30, 40);
    int fromRowsCount = 0;
    for (const TBVectorList& s : systems) {
      bool fromRows = false;
      const Strings viaRows =
          Texts(EngineGenerators(s, 20, 30, 40, engine_test::TFirstEngine::kFromRows, &fromRows));
      EXPECT_EQ(viaRows, Texts(Straightforward(s, 20, 30, 40)));
      fromRowsCount += fromRows ? 1 : 0;
    }
    // Five terms give ten pairs. Just below the bound all ten systems are solved from rows, and at
    // the bound none are.
    EXPECT_EQ(fromRowsCount, big < TMinorArith::kRowLimit ? 10 : 0) << big;
  }
}

// Calls the GMP engine directly, with rows built by hand, on every system of a six-term
// polynomial, and checks each result against the straightforward oracle.
TEST(DoubleDescriptionTest, GmpEngineEqualsSmallEngine) {
  const TBVectorListList systems = [] {
    TBVectorListList s;
    BuildCellSystems({Term(0, 0, 0, 0), Term(1, 0, 0, 0), Term(0, 1, 0, 0), Term(0, 0, 1, 0),
                      Term(1, 1, 1, -5), Term(2, 0, 1, -12)},
                     s, 20, 30, 40);
    return s;
  }();
  for (const TBVectorList& s : systems) {
    const size_t m = s.size();
    // big holds four components per row, and rows.rows points into it, so big must not be resized
    // while the engine runs.
    std::vector<TBigInt> big(4 * m);
    TEngineRows<TBigInt> rows;
    // Each row its own class but for exact negatives (rows 7 and 8).
    for (size_t r = 0; r < m; ++r) {
      engine_test::PrimitiveIntegerRow(s[r], &big[4 * r]);
      rows.rows.push_back(&big[4 * r]);
      rows.proportionalClassOfRow.push_back(r == 8 ? 7 : static_cast<int32_t>(r));
    }
    rows.corner[0] = 20, rows.corner[1] = 30, rows.corner[2] = 40;
    TCutEngine<TBigArith> engine;
    // Solve must report kSolved before AppendTo copies the generators out.
    ASSERT_EQ(engine.Solve(rows), TEngineResult::kSolved);
    TBVectorList viaGmp;
    engine.AppendTo(viaGmp);
    EXPECT_EQ(Texts(viaGmp), Texts(Straightforward(s, 20, 30, 40)));
  }
}
