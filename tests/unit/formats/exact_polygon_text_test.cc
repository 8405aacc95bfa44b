/*
 * Checks the text line for an exact polygon: the vertex count, each vertex in angle brackets with
 * sixteen decimals, then 0.6; 0.5; 1; an empty list keeps only count and those numbers.
 */
#include "formats/exact_polygon_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ExactPolygonText, TriangleLineInTheTextFileLayout) {
  TBVertexList triangle;
  triangle.push_back({TBruch(20, 1), TBruch(0, 1), TBruch(10, 1)});
  triangle.push_back({TBruch(0, 1), TBruch(1, 3), TBruch(-1, 10)});
  triangle.push_back({TBruch(0, 1), TBruch(0, 1), TBruch(20, 1)});
  // TBruch(1, 3) prints as 0.3333333333333333 and TBruch(-1, 10) as -0.1000000000000000.
  EXPECT_EQ(FormatExactPolygon(triangle),
            "3; <20.0000000000000000; 0.0000000000000000; 10.0000000000000000>; "
            "<0.0000000000000000; 0.3333333333333333; -0.1000000000000000>; "
            "<0.0000000000000000; 0.0000000000000000; 20.0000000000000000>; 0.6; 0.5; 1");
}

TEST(ExactPolygonText, EmptyListHasCountAndColourOnly) {
  EXPECT_EQ(FormatExactPolygon({}), "0; 0.6; 0.5; 1");
}

}  // namespace
