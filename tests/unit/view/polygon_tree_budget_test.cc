// The work budget of the ordering tree: a list whose tree would cost more
// side tests than the budget keeps its polygons as they came and is drawn
// by centroid depth; a list within it gets its full tree; the drag steps
// start from the tree's memory, which a reset puts back to its start.
#include "view/polygon_tree.h"

#include "scene/state.h"
#include "view/view_state.h"
#include "tests/unit/view/geometry_test_util.h"
#include "view/rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace geometry_test;

/// Polygon indices of the tree, far to near.
std::vector<int32_t> WalkOrder(const TPolygonTree& root) {
  std::vector<int32_t> order;
  WalkPolygonTree(root, [&](int32_t index) { order.push_back(index); });
  return order;
}

/// Whether two lists hold the same vertices, bit for bit up to signed zeros.
bool SameList(const TPolygonList& a, const TPolygonList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].Vertices.size() != b[k].Vertices.size()) return false;
    for (std::size_t m = 0; m < a[k].Vertices.size(); ++m) {
      if (!Same(a[k].Vertices[m], b[k].Vertices[m])) return false;
    }
  }
  return true;
}

/// The z of the centroid of P's vertices.
double CentroidZ(const TPolygon& p) {
  double z = 0;
  for (const TVertex& v : p.Vertices) z += v.Z;
  return z * (1.0 / static_cast<double>(p.Vertices.size()));
}

/// Squares 10 wide at z = 0 ... Squares - 1, then upright triangles that
/// cross every square's plane.
TPolygonList StackedSquaresAndTriangles(int squares, int triangles) {
  TPolygonList list;
  for (int k = 0; k < squares; ++k) {
    const double z = k;
    list.push_back(MakePolygon({{0, 0, z}, {10, 0, z}, {10, 10, z}, {0, 10, z}}));
  }
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> c(0, 10);
  for (int k = 0; k < triangles; ++k) {
    list.push_back(MakePolygon(
        {{c(rng), c(rng), -1.0}, {c(rng), c(rng), -1.0}, {c(rng), c(rng), squares + 0.0}}));
  }
  return list;
}

/// Count copies of one triangle.
TPolygonList IdenticalTriangles(int count) {
  return TPolygonList(static_cast<std::size_t>(count),
                      MakePolygon({{-3, -2, 1}, {4, -1, 2}, {0, 5, -1}}));
}

/// Count parallel regular polygons of Corners vertices at z = 0, 1, ...
TPolygonList ParallelPolygons(int count, int corners) {
  TPolygonList list;
  for (int k = 0; k < count; ++k) {
    TVertexList v;
    for (int m = 0; m < corners; ++m) {
      const double a = 2 * M_PI * m / corners;
      v.push_back({10 * std::cos(a), 10 * std::sin(a), static_cast<double>(k)});
    }
    TPolygon p;
    p.Vertices = v;
    p.Normal = NormalOf(v);
    list.push_back(p);
  }
  return list;
}

/// Random large triangles in a box of 50 that cross each other everywhere.
TPolygonList CrossingTriangles(int count) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> c(-50, 50);
  TPolygonList list;
  for (int k = 0; k < count; ++k)
    list.push_back(MakePolygon(
        {{c(rng), c(rng), c(rng)}, {c(rng), c(rng), c(rng)}, {c(rng), c(rng), c(rng)}}));
  return list;
}

/// One list that runs out of a small budget.
struct TOverBudget {
  std::string Name;
  std::function<TPolygonList()> Make;
  std::uint64_t Budget;
  TPlaneTolerance RanOutIn;  // the pass that spends the last of it
};

void PrintTo(const TOverBudget& c, std::ostream* os) { *os << c.Name; }

class PolygonTreeOverBudget : public ::testing::TestWithParam<TOverBudget> {};

TEST_P(PolygonTreeOverBudget, KeepsThePolygonsAndDrawsThemByDepth) {
  const TOverBudget& c = GetParam();
  const TPolygonList original = c.Make();
  TPolygonList polygons = original;
  TPolygonTreeBuilder builder;
  TPolygonTree root;
  const TTreeBuild build =
      BuildPolygonTree(builder, polygons, root, TPlaneTolerance::Fixed, polygons.size(), c.Budget);
  EXPECT_TRUE(build.DepthOrdered);
  EXPECT_EQ(build.Tolerance, c.RanOutIn);
  EXPECT_LE(build.Work, c.Budget);
  // Whatever either pass cut is undone.
  EXPECT_TRUE(SameList(polygons, original));
  // Every polygon of three or more vertices once, far to near by centroid,
  // equal depths in list order.
  const std::vector<int32_t> order = WalkOrder(root);
  std::vector<int32_t> drawable;
  for (std::size_t i = 0; i < polygons.size(); ++i)
    if (polygons[i].Vertices.size() >= 3) drawable.push_back(static_cast<int32_t>(i));
  ASSERT_EQ(order.size(), drawable.size());
  for (std::size_t k = 1; k < order.size(); ++k) {
    const double before = CentroidZ(polygons[order[k - 1]]), after = CentroidZ(polygons[order[k]]);
    ASSERT_TRUE(before < after || (before == after && order[k - 1] < order[k]))
        << "places " << k - 1 << " and " << k << ": polygons " << order[k - 1] << ", " << order[k];
  }
  std::vector<int32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, drawable);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PolygonTreeOverBudget,
    ::testing::Values(
        // The tree of stacked squares is a chain; the triangles are cut at
        // every level before the work runs out.
        TOverBudget{"stacked squares and crossing triangles",
                    [] { return StackedSquaresAndTriangles(300, 30); }, 200000,
                    TPlaneTolerance::Fixed},
        TOverBudget{"identical triangles", [] { return IdenticalTriangles(2000); }, 300000,
                    TPlaneTolerance::Fixed},
        // 40 polygons make only 780 node visits: the budget counts their
        // vertices, not the insertions.
        TOverBudget{"parallel polygons of 5000 vertices", [] { return ParallelPolygons(40, 5000); },
                    2000000, TPlaneTolerance::Fixed},
        TOverBudget{"short polygons among identical triangles",
                    [] {
                      TPolygonList list = IdenticalTriangles(1500);
                      list[3].Vertices.resize(2);
                      list[700].Vertices.clear();
                      return list;
                    },
                    300000, TPlaneTolerance::Fixed}),
    [](const ::testing::TestParamInfo<TOverBudget>& info) {
      std::string name;
      for (char ch : info.param.Name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(PolygonTreeBudget, ABuildWithinTheBudgetIsTheFullTreeAndOneTestLessIsNot) {
  // A wall through stacked squares, cut at every level.
  TPolygonList original = StackedSquaresAndTriangles(200, 0);
  original.push_back(MakePolygon({{2, 5, -0.5}, {8, 5, -0.5}, {8, 5, 199.5}, {2, 5, 199.5}}));
  TPolygonList full = original;
  TPolygonTreeBuilder builder;
  TPolygonTree fullTree;
  const TTreeBuild unlimited = BuildPolygonTree(builder, full, fullTree);
  ASSERT_FALSE(unlimited.DepthOrdered);
  ASSERT_EQ(full.size(), 401u);

  TPolygonList exact = original;
  TPolygonTree exactTree;
  const TTreeBuild within = BuildPolygonTree(builder, exact, exactTree, TPlaneTolerance::Fixed,
                                             exact.size(), unlimited.Work);
  EXPECT_FALSE(within.DepthOrdered);
  EXPECT_TRUE(SameList(exact, full));
  EXPECT_EQ(WalkOrder(exactTree), WalkOrder(fullTree));

  TPolygonList shortOf = original;
  TPolygonTree shortTree;
  const TTreeBuild over = BuildPolygonTree(builder, shortOf, shortTree, TPlaneTolerance::Fixed,
                                           shortOf.size(), unlimited.Work - 1);
  EXPECT_TRUE(over.DepthOrdered);
  EXPECT_TRUE(SameList(shortOf, original));
  EXPECT_EQ(WalkOrder(shortTree).size(), original.size());
}

TEST(PolygonTreeBudget, BothPassesShareTheBudgetAndARoundingAwarePassThatRunsOutIsUndone) {
  // The fixed pass stops at its piece limit; the rounding-aware pass that
  // starts again from the polygons as they came gets only what is left.
  const TPolygonList original = CrossingTriangles(100);
  TPolygonList full = original;
  TPolygonTreeBuilder builder;
  TPolygonTree fullTree;
  const TTreeBuild unlimited = BuildPolygonTree(builder, full, fullTree);
  ASSERT_EQ(unlimited.Tolerance, TPlaneTolerance::RoundingAware);
  ASSERT_FALSE(unlimited.DepthOrdered);
  ASSERT_GT(full.size(), original.size());

  TPolygonList polygons = original;
  TPolygonTree root;
  const TTreeBuild build = BuildPolygonTree(builder, polygons, root, TPlaneTolerance::Fixed,
                                            polygons.size(), unlimited.Work - 1);
  EXPECT_EQ(build.Tolerance, TPlaneTolerance::RoundingAware);
  EXPECT_TRUE(build.DepthOrdered);
  EXPECT_LE(build.Work, unlimited.Work - 1);
  EXPECT_TRUE(SameList(polygons, original));
  EXPECT_EQ(WalkOrder(root).size(), original.size());
}

class PolygonTreeMemoryTest : public ::testing::Test {
protected:
  void SetUp() override { ResetViewState(); }
  void TearDown() override { ResetViewState(); }
};

/// More stacked squares than the real budget can chain.
TPolygonList SquareStackPastTheBudget() {
  // Inserting the k-th square walks the k before it: 4 k tests.
  const int count = static_cast<int>(std::sqrt(kSideTestBudget / 2.0)) + 500;
  return StackedSquaresAndTriangles(count, 0);
}

TEST_F(PolygonTreeMemoryTest, DragStepsOfADepthOrderedListStayInDepthOrder) {
  Polygons = SquareStackPastTheBudget();
  const TPolygonList loaded = Polygons;
  RebuildPolygonTree();
  ASSERT_TRUE(PolygonTreeMemory.DepthOrdered);
  EXPECT_LE(PolygonTreeMemory.Work, kSideTestBudget);
  EXPECT_TRUE(SameList(Polygons, loaded));
  for (int step = 0; step < 3; ++step) {
    RotateScene(RotationMatrix(23.0 + 40 * step, 0.36, 0.48, 0.8));
    RebuildTurnedPolygonTree();
    EXPECT_TRUE(PolygonTreeMemory.DepthOrdered);
    EXPECT_EQ(PolygonTreeMemory.Work, 0u) << "a turn does not try the tree again";
    const std::vector<int32_t> order = WalkOrder(PolygonTree);
    ASSERT_EQ(order.size(), Polygons.size());
    for (std::size_t k = 1; k < order.size(); ++k)
      ASSERT_LE(CentroidZ(Polygons[order[k - 1]]), CentroidZ(Polygons[order[k]])) << k;
  }
}

TEST_F(PolygonTreeMemoryTest, AfterAResetATurnedRebuildGivesWhatAFreshStartGives) {
  // B crosses A's plane: a tree build cuts A, the depth order does not.
  const TPolygonList crossing = {
      MakePolygon({{1, 0, 0}, {1, 2, 0}, {1, 2, 2}, {1, 0, 2}}),
      MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}),
  };
  Polygons = crossing;
  RebuildTurnedPolygonTree();
  const TPolygonList fresh = Polygons;
  const std::vector<int32_t> freshOrder = WalkOrder(PolygonTree);
  ASSERT_EQ(fresh.size(), 3u);

  // A surface whose build ran out of work leaves its memory behind ...
  Polygons = SquareStackPastTheBudget();
  RebuildPolygonTree();
  ASSERT_TRUE(PolygonTreeMemory.DepthOrdered);
  Polygons = crossing;
  RebuildTurnedPolygonTree();
  EXPECT_EQ(Polygons.size(), 2u) << "the stale memory orders by depth";

  // ... which the reset forgets.
  ResetPolygonTreeMemory();
  Polygons = crossing;
  RebuildTurnedPolygonTree();
  EXPECT_TRUE(SameList(Polygons, fresh));
  EXPECT_EQ(WalkOrder(PolygonTree), freshOrder);
  EXPECT_FALSE(PolygonTreeMemory.DepthOrdered);
  EXPECT_EQ(PolygonTreeMemory.SurfaceCount, crossing.size());
}

}  // namespace
