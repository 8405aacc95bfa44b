/*
 * Checks the insertion-based reference ordering of polygon vertices against a table of small
 * cases. It also checks its two helpers: the 3×3 determinant of three points, and the insertion
 * that shifts later entries up. Each case orders a copy of its input in place and compares the
 * printed points.
 */
#include "tests/oracles/insertion_vertex_order.h"

#include "tests/unit/surface/cells_test_util.h"

#include <gtest/gtest.h>

using cells_test::Texts;
using Strings = std::vector<std::string>;

namespace {

const auto P = cells_test::Point;

}  // namespace

TEST(InsertionVertexOrderTest, OrdersTheCasesOfItsTable) {
  struct Case {
    const char* name;
    TBVertexList in;
    Strings expected;
  };
  const std::vector<Case> cases = {
      {"two points unchanged", {P(1, 2, 3), P(0, 0, 0)}, {"(1, 2, 3)", "(0, 0, 0)"}},
      {"square whose first cross product is zero: P1 and P2 swap, P3 appended",
       {P(0, 0, 0), P(1, 1, 0), P(1, 0, 0), P(0, 1, 0)},
       {"(0, 0, 0)", "(1, 0, 0)", "(1, 1, 0)", "(0, 1, 0)"}},
      {"a point inserted between two others",
       {P(0, 0, 0), P(2, 0, 0), P(0, 2, 0), P(2, 2, 0)},
       {"(0, 0, 0)", "(2, 0, 0)", "(2, 2, 0)", "(0, 2, 0)"}},
      {"collinear points keep their order",
       {P(0, 0, 0), P(2, 2, 2), P(1, 1, 1), P(3, 3, 3)},
       {"(0, 0, 0)", "(2, 2, 2)", "(1, 1, 1)", "(3, 3, 3)"}},
      {"the worked-example square",
       {P(0, -40, -40), P(0, 0, -40), P(0, -40, 0), P(0, 0, 0)},
       {"(0, -40, -40)", "(0, 0, -40)", "(0, 0, 0)", "(0, -40, 0)"}},
  };
  for (const Case& c : cases) {
    // A copy is needed because the ordering rewrites its argument in place and c.in is const.
    TBVertexList points = c.in;
    reference::OrderPolygonVerticesByInsertion(points);
    EXPECT_EQ(Texts(points), c.expected) << c.name;
  }
}

TEST(InsertionVertexOrderTest, Determinant) {
  using reference::Det3BVertex;
  EXPECT_EQ(cells_test::Text(Det3BVertex(P(1, 0, 0), P(0, 1, 0), P(0, 0, 1))), "1");
  // Rows (2,0,1), (1,3,0), (0,1,4) expand along the first row to 2·(3·4 − 0·1) − 0 + 1·(1·1 − 3·0)
  // = 24 + 1 = 25.
  EXPECT_EQ(cells_test::Text(Det3BVertex(P(2, 0, 1), P(1, 3, 0), P(0, 1, 4))), "25");
  // This is the identity with its first two rows swapped, so the sign flips to -1.
  EXPECT_EQ(cells_test::Text(Det3BVertex(P(0, 1, 0), P(1, 0, 0), P(0, 0, 1))), "-1");
  // The third row is the sum of the first two (1+4, 2+5, 3+6), so the rows are dependent and the
  // determinant is 0.
  EXPECT_EQ(cells_test::Text(Det3BVertex(P(1, 2, 3), P(4, 5, 6), P(5, 7, 9))), "0");
}

TEST(InsertionVertexOrderTest, InsertBVertexShiftsUpAndOverwritesTheLastSlot) {
  TBVertexList l = {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), TBVertex{}};
  // Inserting at index 1 moves (1,0,0) and (2,0,0) up one place, and the empty last slot is lost;
  // the list keeps its four entries.
  reference::InsertBVertex(P(9, 9, 9), l, 1);
  EXPECT_EQ(Texts(l), (Strings{"(0, 0, 0)", "(9, 9, 9)", "(1, 0, 0)", "(2, 0, 0)"}));
  // Index 3 is the last slot, so nothing shifts and (2,0,0) is simply overwritten.
  reference::InsertBVertex(P(7, 7, 7), l, 3);
  EXPECT_EQ(Texts(l), (Strings{"(0, 0, 0)", "(9, 9, 9)", "(1, 0, 0)", "(7, 7, 7)"}));
}
