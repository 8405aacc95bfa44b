#include "surface/exact_pipeline.h"

#include "cells_test_util.h"

#include <gtest/gtest.h>

using cells_test::Term;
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
