// The cells read off a region's double description: whatever order the
// region gives for a cell must be the order of the cell's own solve, and on
// ordinary polynomials it must give one (a region reader that always
// answered "unknown" would be correct but slow, and fails here).
#include "surface/region_faces.h"

#include "surface/cell_polygons.h"
#include "surface/cell_systems.h"
#include "surface/cell_systems_table.h"
#include "surface/double_description_engine.h"
#include "surface/table_solver.h"
#include "tests/unit/surface/cells_test_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using cells_test::Texts;
using Strings = std::vector<std::string>;
using TOrder = TRegionFaces::TOrder;

namespace {

/// The generators of the solver's last solve.
TBVectorList GeneratorsOf(const TSolver& solver) {
  TBVectorList out;
  solver.AppendTo(out);
  return out;
}

/// How often the region gave each answer.
struct TAnswers {
  int polygon = 0, firstThree = 0, unknown = 0;
};

/// Reads every cell of every region of Terms off the region and checks each
/// answer against the cell's own solve; counts the answers.
void CheckEveryCell(TBVectorList terms, int32_t maxX, int32_t maxY, int32_t maxZ, TAnswers& answers,
                    const std::string& name) {
  RemoveDuplicateTerms(terms);
  const size_t n = terms.size();
  if (n < 2) return;
  const TCellRowTable table(terms, maxX, maxY, maxZ);
  TSystemRowPicker picker(table);
  TSolver region(table, maxX, maxY, maxZ), own(table, maxX, maxY, maxZ);
  TRegionFaces faces;
  std::vector<int32_t> regionRows, placeOfTerm, cellRows;
  std::vector<uint32_t> order;
  for (size_t i = 0; i + 1 < n; ++i) {
    picker.RegionRows(i, regionRows, placeOfTerm);
    region.Solve(regionRows);
    const size_t count = region.Count();
    if (count == 0) continue;
    const size_t words = region.TightRowWords();
    const TBVectorList regionGenerators = GeneratorsOf(region);
    // The region test: a cell has three or more vertices exactly when as
    // many region vertices are tight on its plane's row.
    std::vector<int> tight(regionRows.size(), 0);
    for (size_t g = 0; g < count; ++g) {
      for (size_t r = 0; r < regionRows.size(); ++r) {
        tight[r] += static_cast<int>((region.TightRows(g)[r / 64] >> (r % 64)) & 1);
      }
    }
    faces.StartRegion(table, i, regionRows, placeOfTerm, region.TightRows(0), words, count);
    for (size_t j = i + 1; j < n; ++j) {
      const int32_t place = placeOfTerm[j];
      ASSERT_GE(place, 0);
      if (tight[static_cast<size_t>(place)] < 3) continue;
      const std::string where =
          name + " cell (" + std::to_string(i) + ", " + std::to_string(j) + ")";

      picker.SystemRows(i, j, cellRows);
      own.Solve(cellRows);
      TBVectorList ownGenerators = GeneratorsOf(own);
      const TBVertexList solved = GeneratorsToVertices(ownGenerators);
      ASSERT_GE(solved.size(), 3u) << where;
      TBVertexList expected = solved;
      OrderPolygonVertices(expected);

      order.clear();
      const TOrder how = faces.CellOrder(j, order);
      if (how == TOrder::kUnknown) {
        ++answers.unknown;
        continue;
      }
      TBVertexList cell;
      for (uint32_t g : order) {
        ASSERT_LT(g, count) << where;
        TBVector v = regionGenerators[g];
        TBVertex p;
        ASSERT_TRUE(BVectorToBVertex(v, p)) << where;
        cell.push_back(p);
      }
      if (how == TOrder::kPolygon) {
        ++answers.polygon;
        EXPECT_EQ(Texts(cell), Texts(expected)) << where << ": the polygon order";
      } else {
        ++answers.firstThree;
        ASSERT_GE(cell.size(), 3u) << where;
        const Strings got = Texts(cell), first = Texts(solved);
        EXPECT_EQ(Strings(got.begin(), got.begin() + 3), Strings(first.begin(), first.begin() + 3))
            << where << ": the first three generators";
        OrderPolygonVertices(cell);
        EXPECT_EQ(Texts(cell), Texts(expected)) << where << ": the polygon order from them";
      }
    }
  }
}

}  // namespace

TEST(RegionFacesTest, EveryCellOfMaxZeroXYZIsReadOffItsRegion) {
  TAnswers answers;
  CheckEveryCell(cells_test::MaxZeroXYZ(), 40, 40, 40, answers, "max{0,x,y,z}");
  EXPECT_EQ(answers.polygon + answers.firstThree, 6);
  EXPECT_EQ(answers.unknown, 0);
}

TEST(RegionFacesTest, AnswersEqualTheCellsOwnSolveOnRandomPolynomials) {
  // Small integer terms (many ties, parallel planes, cells through box
  // corners), five-decimal terms, and terms large enough for the GMP rows,
  // in boxes of several shapes. Each answer must occur, and the region must
  // order most cells itself (about seven in ten here).
  std::mt19937 rng(11u);
  TAnswers answers;
  for (int round = 0; round < 120; ++round) {
    const int kind = round % 4;
    const int n = 3 + static_cast<int>(rng() % 8);
    std::uniform_int_distribution<int> exponent(0, kind == 0 ? 1 : 3), constant(-9, 9);
    TBVectorList terms;
    for (int t = 0; t < n; ++t) {
      double c = constant(rng);
      if (kind == 2) c += static_cast<double>(rng() % 100000) / 100000.0;
      if (kind == 3) c *= 1e7;
      terms.push_back(cells_test::Term(exponent(rng), exponent(rng), exponent(rng), c));
    }
    const int32_t boxes[3][3] = {{40, 40, 40}, {5, 17, 3}, {1, 1, 1}};
    const int32_t* box = boxes[round % 3];
    CheckEveryCell(terms, box[0], box[1], box[2], answers, "round " + std::to_string(round));
    if (HasFatalFailure() || HasFailure()) return;
  }
  EXPECT_GT(answers.polygon, 0);
  EXPECT_GT(answers.firstThree, 0);
  EXPECT_GT(answers.unknown, 0);
  EXPECT_GT(answers.polygon + answers.firstThree, answers.unknown)
      << answers.polygon << " polygon, " << answers.firstThree << " first three, "
      << answers.unknown << " unknown";
}
