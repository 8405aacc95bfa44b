/*
 * Tests duplicate-term removal and checks the shared row table against the straightforward
 * builder. For random term lists, a row picker gives row indices into the table for each pair i <
 * j. Each indexed row must equal the primitive integer form of the built row at the same place,
 * whether the table holds small or big integers.
 */
#include "surface/cell_systems.h"

#include "tests/unit/surface/cells_test_util.h"
#include "tests/unit/surface/engine_test_util.h"
#include "surface/cell_systems_table.h"
#include "tests/oracles/straightforward_cell_systems.h"

#include <gtest/gtest.h>

#include <random>

using cells_test::Term;
using cells_test::Texts;
using Strings = std::vector<std::string>;

TEST(CellSystemsTest, DuplicatesGoAndTheFirstOccurrenceStays) {
  // The repeated (0,0,0,0) and both repeats of (1,0,0,0) go, while 0.5 and 0.00001 differ and
  // stay, printed exactly as 1/2 and 1/100000.
  TBVectorList terms = {Term(0, 0, 0, 0),   Term(0, 0, 0, 0), Term(1, 0, 0, 0),
                        Term(0.5, 0, 0, 0), Term(1, 0, 0, 0), Term(1, 0, 0, 0.00001)};
  RemoveDuplicateTerms(terms);
  EXPECT_EQ(Texts(terms),
            (Strings{"(0, 0, 0, 0)", "(1, 0, 0, 0)", "(1/2, 0, 0, 0)", "(1, 0, 0, 1/100000)"}));
  TBVectorList none;
  RemoveDuplicateTerms(none);
  EXPECT_TRUE(none.empty());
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
    // Random draws can repeat a term, so both the builder and the table are given the same
    // deduplicated list.
    RemoveDuplicateTerms(terms);
    const int32_t box = static_cast<int32_t>(rng() % 4);  // 0 included
    TBVectorListList systems;
    // The half-widths differ per axis (box, box+1, box+2), so rows built from the wrong axis would
    // not match.
    BuildCellSystems(terms, systems, box, box + 1, box + 2);
    TCellRowTable table(terms, box, box + 1, box + 2);
    bigTables += table.IsSmall() ? 0 : 1;
    // k walks the pairs as (0,1), (0,2), …, (1,2), …, the order in which the builder lists its
    // systems.
    size_t k = 0;
    std::vector<int32_t> rows;
    TSystemRowPicker picker(table);
    for (size_t i = 0; i < terms.size(); ++i) {
      for (size_t j = i + 1; j < terms.size(); ++j, ++k) {
        picker.SystemRows(i, j, rows);
        ASSERT_EQ(rows.size(), systems[k].size()) << "round " << round << " pair " << k;
        for (size_t r = 0; r < rows.size(); ++r) {
          TBigInt expected[4];
          engine_test::PrimitiveIntegerRow(systems[k][r], expected);
          for (int c = 0; c < 4; ++c) {
            // Small tables hold machine integers, compared with mpz_cmp_si; big tables hold GMP
            // integers, compared with mpz_cmp.
            const int cmp = table.IsSmall()
                                ? mpz_cmp_si(expected[c].Raw(), table.SmallRow(rows[r])[c])
                                : mpz_cmp(expected[c].Raw(), table.BigRow(rows[r])[c].Raw());
            ASSERT_EQ(cmp, 0) << "round " << round << " pair " << k << " row " << r;
          }
        }
      }
    }
  }
  // Ten of the thirty rounds are huge, and at least five must have needed the big table, so both
  // storage branches are exercised.
  EXPECT_GE(bigTables, 5);
}
