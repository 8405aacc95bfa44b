#include "surface/cell_systems.h"

#include "cells_test_util.h"
#include "engine_test_util.h"
#include "surface/cell_systems_table.h"

#include <gtest/gtest.h>

#include <random>

using cells_test::Term;
using cells_test::Texts;
using Strings = std::vector<std::string>;

namespace {

const Strings kBox40 = {"(-1, 0, 0, 40)", "(0, -1, 0, 40)", "(0, 0, -1, 40)", "(0, 0, 0, 1)",
                        "(1, 0, 0, 40)",  "(0, 1, 0, 40)",  "(0, 0, 1, 40)"};

Strings Box40And(const Strings& rest) {
  Strings all = kBox40;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

}  // namespace

TEST(CellSystemsTest, DuplicatesGoAndTheFirstOccurrenceStays) {
  TBVectorList terms = {Term(0, 0, 0, 0), Term(0, 0, 0, 0), Term(1, 0, 0, 0),
                        Term(0.5, 0, 0, 0), Term(1, 0, 0, 0), Term(1, 0, 0, 0.00001)};
  RemoveDuplicateTerms(terms);
  EXPECT_EQ(Texts(terms), (Strings{"(0, 0, 0, 0)", "(1, 0, 0, 0)", "(1/2, 0, 0, 0)",
                                   "(1, 0, 0, 1/100000)"}));
  TBVectorList none;
  RemoveDuplicateTerms(none);
  EXPECT_TRUE(none.empty());
}

TEST(CellSystemsTest, NoSystemForFewerThanTwoTerms) {
  TBVectorListList systems = {{Term(1, 1, 1, 1)}};
  BuildCellSystems({}, systems, 40, 40, 40);
  EXPECT_TRUE(systems.empty());
  BuildCellSystems({Term(1, 2, 3, 4)}, systems, 40, 40, 40);
  EXPECT_TRUE(systems.empty());
}

TEST(CellSystemsTest, MaxZeroXYZHasSixFullSystemsInPairOrder) {
  TBVectorListList systems;
  BuildCellSystems(cells_test::MaxZeroXYZ(), systems, 40, 40, 40);
  ASSERT_EQ(systems.size(), 6u);
  for (const TBVectorList& s : systems) EXPECT_EQ(s.size(), 11u);
  EXPECT_EQ(Texts(systems[0]),
            Box40And({"(1, 0, 0, 0)", "(-1, 0, 0, 0)", "(0, -1, 0, 0)", "(0, 0, -1, 0)"}));
  // Pair (1, 2): y - x, x - y, then x - 0 and x - z.
  EXPECT_EQ(Texts(systems[3]),
            Box40And({"(-1, 1, 0, 0)", "(1, -1, 0, 0)", "(1, 0, 0, 0)", "(1, 0, -1, 0)"}));
}

TEST(CellSystemsTest, EqualExponentsLeaveEightRowsEitherOrder) {
  for (const TBVectorList& terms : {TBVectorList{Term(1, 0, 0, 0), Term(1, 0, 0, 3)},
                                    TBVectorList{Term(1, 0, 0, 3), Term(1, 0, 0, 0)}}) {
    TBVectorListList systems;
    BuildCellSystems(terms, systems, 40, 40, 40);
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_EQ(Texts(systems[0]), Box40And({"(0, 0, 0, -3)"}));
  }
}

TEST(CellSystemsTest, CollinearTermsDropTheLaterProportionalRow) {
  TBVectorListList systems;
  BuildCellSystems({Term(0, 0, 0, 0), Term(1, 0, 0, 0), Term(2, 0, 0, 0)}, systems, 40, 40, 40);
  ASSERT_EQ(systems.size(), 3u);
  EXPECT_EQ(Texts(systems[0]), Box40And({"(1, 0, 0, 0)", "(-1, 0, 0, 0)"}));  // (0,1)
  EXPECT_EQ(Texts(systems[1]), Box40And({"(2, 0, 0, 0)", "(-2, 0, 0, 0)"}));  // (0,2)
  EXPECT_EQ(Texts(systems[2]), Box40And({"(1, 0, 0, 0)", "(-1, 0, 0, 0)"}));  // (1,2)
}

TEST(CellSystemsTest, RemoveRedundantRowsKeepsNegativesAndFirstOfEachRay) {
  TBVectorList rows = {Term(0, 0, 0, 1),  Term(2, 0, 0, -4), Term(0, 0, 0, 0), Term(-1, 0, 0, 2),
                       Term(0, 0, 0, 7),  Term(1, 0, 0, -2), Term(0, 3, 0, 0), Term(0, 0.5, 0, 0)};
  RemoveRedundantRows(rows);
  EXPECT_EQ(Texts(rows),
            (Strings{"(0, 0, 0, 1)", "(2, 0, 0, -4)", "(-1, 0, 0, 2)", "(0, 3, 0, 0)"}));
}

TEST(CellSystemsTest, BoxRowsSurviveZeroHalfWidths) {
  // Half-width 0 makes rows 0 and 4 negatives of each other, and the term
  // row x - 0 a positive multiple of row 4.
  TBVectorListList systems;
  BuildCellSystems({Term(0, 0, 0, 0), Term(1, 0, 0, 0)}, systems, 0, 5, 5);
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_EQ(Texts(systems[0]),
            (Strings{"(-1, 0, 0, 0)", "(0, -1, 0, 5)", "(0, 0, -1, 5)", "(0, 0, 0, 1)",
                     "(1, 0, 0, 0)", "(0, 1, 0, 5)", "(0, 0, 1, 5)"}));
}

TEST(CellSystemsTest, SharedRowTableGivesTheBuiltSystemsRowForRow) {
  // Each table row must be the primitive integer form of the built row at
  // the same place, for small and for GMP-sized terms.
  std::mt19937 rng(99u);
  int bigTables = 0;
  for (int round = 0; round < 30; ++round) {
    // Every third round: five-decimal exponents and huge constants, whose
    // common denominator takes the integer rows beyond 64 bits.
    const bool huge = round % 3 == 2;
    TBVectorList terms;
    for (int t = 0; t < 2 + round % 7; ++t) {
      const double a = (rng() % 3) + (huge ? 0.00003 : 0.0);
      const double d = (static_cast<int>(rng() % 9) - 4) * (huge ? 4.4e13 : 1.0);
      terms.push_back(Term(a, rng() % 3, rng() % 2, d));
    }
    RemoveDuplicateTerms(terms);
    const int32_t box = static_cast<int32_t>(rng() % 4);  // 0 included
    TBVectorListList systems;
    BuildCellSystems(terms, systems, box, box + 1, box + 2);
    TCellRowTable table(terms, box, box + 1, box + 2);
    bigTables += table.IsSmall() ? 0 : 1;
    size_t k = 0;
    std::vector<int32_t> rows;
    for (size_t i = 0; i < terms.size(); ++i) {
      for (size_t j = i + 1; j < terms.size(); ++j, ++k) {
        table.SystemRows(i, j, rows);
        ASSERT_EQ(rows.size(), systems[k].size()) << "round " << round << " pair " << k;
        for (size_t r = 0; r < rows.size(); ++r) {
          TBigInt expected[4];
          engine_test::PrimitiveIntegerRow(systems[k][r], expected);
          for (int c = 0; c < 4; ++c) {
            const int cmp = table.IsSmall()
                                ? mpz_cmp_si(expected[c].Raw(), table.SmallRow(rows[r])[c])
                                : mpz_cmp(expected[c].Raw(), table.BigRow(rows[r])[c].Raw());
            ASSERT_EQ(cmp, 0) << "round " << round << " pair " << k << " row " << r;
          }
        }
      }
    }
  }
  EXPECT_GE(bigTables, 5);
}
