/*
 * Pins the straightforward cell-system builder used as an oracle. For each pair of terms it yields
 * one system: the seven box rows first, then that pair's term rows, with redundant rows removed.
 * The tests cover too few terms, pair order, equal exponents, collinear terms, the redundancy
 * filter alone and a zero half-width.
 */
#include "tests/oracles/straightforward_cell_systems.h"

#include "tests/unit/surface/cells_test_util.h"

#include <gtest/gtest.h>

using cells_test::Term;
using cells_test::Texts;
using Strings = std::vector<std::string>;

namespace {

// These are the rows each system starts with when all three half-widths are 40: the negative and
// positive unit rows of x, y and z with constant 40, and (0,0,0,1) between the two halves.
const Strings kBox40 = {"(-1, 0, 0, 40)", "(0, -1, 0, 40)", "(0, 0, -1, 40)", "(0, 0, 0, 1)",
                        "(1, 0, 0, 40)",  "(0, 1, 0, 40)",  "(0, 0, 1, 40)"};

// Gives the shape of a whole expected system: the box rows followed by REST.
Strings Box40And(const Strings& rest) {
  Strings all = kBox40;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

}  // namespace

TEST(StraightforwardCellSystemsTest, NoSystemForFewerThanTwoTerms) {
  // The output starts non-empty, so an empty result shows the builder clears SYSTEMS rather than
  // appending to it.
  TBVectorListList systems = {{Term(1, 1, 1, 1)}};
  BuildCellSystems({}, systems, 40, 40, 40);
  EXPECT_TRUE(systems.empty());
  BuildCellSystems({Term(1, 2, 3, 4)}, systems, 40, 40, 40);
  EXPECT_TRUE(systems.empty());
}

TEST(StraightforwardCellSystemsTest, MaxZeroXYZHasSixFullSystemsInPairOrder) {
  TBVectorListList systems;
  BuildCellSystems(cells_test::MaxZeroXYZ(), systems, 40, 40, 40);
  // Six systems means four terms, C(4,2) = 6 pairs, and each has 11 rows: seven box rows plus four
  // term rows.
  ASSERT_EQ(systems.size(), 6u);
  for (const TBVectorList& s : systems) EXPECT_EQ(s.size(), 11u);
  EXPECT_EQ(Texts(systems[0]),
            Box40And({"(1, 0, 0, 0)", "(-1, 0, 0, 0)", "(0, -1, 0, 0)", "(0, 0, -1, 0)"}));
  // Pair (1, 2): y - x, x - y, then x - 0 and x - z.
  EXPECT_EQ(Texts(systems[3]),
            Box40And({"(-1, 1, 0, 0)", "(1, -1, 0, 0)", "(1, 0, 0, 0)", "(1, 0, -1, 0)"}));
}

TEST(StraightforwardCellSystemsTest, EqualExponentsLeaveEightRowsEitherOrder) {
  for (const TBVectorList& terms : {TBVectorList{Term(1, 0, 0, 0), Term(1, 0, 0, 3)},
                                    TBVectorList{Term(1, 0, 0, 3), Term(1, 0, 0, 0)}}) {
    TBVectorListList systems;
    BuildCellSystems(terms, systems, 40, 40, 40);
    ASSERT_EQ(systems.size(), 1u);
    // The x parts are equal, so the pair leaves a single constant row, and both input orders give
    // the same (0,0,0,-3).
    EXPECT_EQ(Texts(systems[0]), Box40And({"(0, 0, 0, -3)"}));
  }
}

TEST(StraightforwardCellSystemsTest, CollinearTermsDropTheLaterProportionalRow) {
  TBVectorListList systems;
  // Three terms on one line: each pair keeps only its difference row and that row's negative.
  BuildCellSystems({Term(0, 0, 0, 0), Term(1, 0, 0, 0), Term(2, 0, 0, 0)}, systems, 40, 40, 40);
  ASSERT_EQ(systems.size(), 3u);
  EXPECT_EQ(Texts(systems[0]), Box40And({"(1, 0, 0, 0)", "(-1, 0, 0, 0)"}));  // (0,1)
  EXPECT_EQ(Texts(systems[1]), Box40And({"(2, 0, 0, 0)", "(-2, 0, 0, 0)"}));  // (0,2)
  EXPECT_EQ(Texts(systems[2]), Box40And({"(1, 0, 0, 0)", "(-1, 0, 0, 0)"}));  // (1,2)
}

TEST(StraightforwardCellSystemsTest, RemoveRedundantRowsKeepsNegativesAndFirstOfEachRay) {
  // Trace of the filter. The zero row goes. (0,0,0,7) is a positive multiple of (0,0,0,1), so it
  // goes. (1,0,0,-2) is half of (2,0,0,-4), so it goes. (0,0.5,0,0) is a positive multiple of
  // (0,3,0,0), so it goes. (-1,0,0,2) is a negative multiple of (2,0,0,-4) and stays.
  TBVectorList rows = {Term(0, 0, 0, 1), Term(2, 0, 0, -4), Term(0, 0, 0, 0), Term(-1, 0, 0, 2),
                       Term(0, 0, 0, 7), Term(1, 0, 0, -2), Term(0, 3, 0, 0), Term(0, 0.5, 0, 0)};
  RemoveRedundantRows(rows);
  EXPECT_EQ(Texts(rows),
            (Strings{"(0, 0, 0, 1)", "(2, 0, 0, -4)", "(-1, 0, 0, 2)", "(0, 3, 0, 0)"}));
}

TEST(StraightforwardCellSystemsTest, BoxRowsSurviveZeroHalfWidths) {
  // Half-width 0 makes rows 0 and 4 negatives of each other, and the term
  // row x - 0 a positive multiple of row 4.
  TBVectorListList systems;
  // Only the seven box rows remain. The term row repeats (1,0,0,0) and is dropped, while both x
  // box rows stay.
  BuildCellSystems({Term(0, 0, 0, 0), Term(1, 0, 0, 0)}, systems, 0, 5, 5);
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_EQ(Texts(systems[0]),
            (Strings{"(-1, 0, 0, 0)", "(0, -1, 0, 5)", "(0, 0, -1, 5)", "(0, 0, 0, 1)",
                     "(1, 0, 0, 0)", "(0, 1, 0, 5)", "(0, 0, 1, 5)"}));
}
