#include "view/polygon_tree.h"

#include "platform/worker_thread.h"
#include "scene/state.h"
#include "view/view_state.h"
#include "tests/unit/view/geometry_test_util.h"
#include "view/polygon_split.h"
#include "view/rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace geometry_test;

class PolygonTreeTest : public ::testing::Test {
protected:
  void SetUp() override { ResetViewState(); }
  void TearDown() override { ResetViewState(); }
};

/// Polygon indices of the tree, far to near.
std::vector<int32_t> WalkOrder(const TPolygonTree& root) {
  std::vector<int32_t> order;
  WalkPolygonTree(root, [&](int32_t index) { order.push_back(index); });
  return order;
}

/// A unit square in the plane z = H, first vertex (X, 0, H).
TPolygon FlatSquare(double h, double x = 0) {
  return MakePolygon({{x, 0, h}, {x + 1, 0, h}, {x + 1, 1, h}, {x, 1, h}});
}

TEST_F(PolygonTreeTest, EmptyAndSinglePolygon) {
  RebuildPolygonTree();
  EXPECT_FALSE(PolygonTree);

  Polygons = {FlatSquare(0)};
  RebuildPolygonTree();
  ASSERT_TRUE(PolygonTree);
  EXPECT_EQ(PolygonTree->Index, 0);
  EXPECT_FALSE(PolygonTree->Front);
  EXPECT_FALSE(PolygonTree->Back);

  // Emptying the list and rebuilding leaves no tree behind.
  Polygons.clear();
  RebuildPolygonTree();
  EXPECT_FALSE(PolygonTree);
}

TEST_F(PolygonTreeTest, SideOfTheRootPlane) {
  const TPolygon unitX = MakePolygon({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}}, {1, 0, 0});
  struct Case {
    const char* name;
    TPolygon root, other;
    bool front;  // otherwise Back
  };
  const Case cases[] = {
      {"same plane", FlatSquare(0), FlatSquare(0, 5), true},
      {"in front", FlatSquare(0), FlatSquare(3), true},
      {"behind", FlatSquare(0), FlatSquare(-3), false},
      {"just inside the tolerance", FlatSquare(0), FlatSquare(-0.9e-6), true},
      {"just outside the tolerance", FlatSquare(0), FlatSquare(-1.1e-6), false},
      {"normal toward -z is turned", MakePolygon({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}), FlatSquare(3),
       true},
      {"normal toward -z, behind", MakePolygon({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}), FlatSquare(-3),
       false},
      {"normal with z = 0 used as it is", unitX, MakePolygon({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}),
       true},
      {"normal with z = 0 used as it is, far side",
       MakePolygon({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}}, {-1, 0, 0}),
       MakePolygon({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}), false},
      {"zero normal takes everything in front", MakePolygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}),
       FlatSquare(-30), true},
  };
  for (const Case& c : cases) {
    ResetViewState();
    Polygons = {c.root, c.other};
    RebuildPolygonTree();
    ASSERT_TRUE(PolygonTree) << c.name;
    ASSERT_EQ(Polygons.size(), 2u) << c.name;
    const TPolygonTree& expected = c.front ? PolygonTree->Front : PolygonTree->Back;
    const TPolygonTree& empty = c.front ? PolygonTree->Back : PolygonTree->Front;
    ASSERT_TRUE(expected) << c.name;
    EXPECT_EQ(expected->Index, 1) << c.name;
    EXPECT_FALSE(empty) << c.name;
    EXPECT_EQ(WalkOrder(PolygonTree),
              (c.front ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{1, 0}))
        << c.name;
  }
}

TEST_F(PolygonTreeTest, SideTestsOnBoundaries) {
  const TPolygon root = FlatSquare(0);
  TPolygon none;  // no vertices: both tests hold
  EXPECT_TRUE(PolygonInFront(none, root));
  EXPECT_TRUE(PolygonBehind(none, root));
  EXPECT_TRUE(PolygonInFront(FlatSquare(1e-6), root));
  EXPECT_TRUE(PolygonBehind(FlatSquare(1e-6), root));  // d = 1e-6 is not above it
  EXPECT_FALSE(PolygonBehind(FlatSquare(2e-6), root));
  // The unnormalised normal scales the distance: length 10 makes 2e-7 count.
  const TPolygon longNormal = MakePolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 0, 10});
  EXPECT_FALSE(PolygonBehind(FlatSquare(2e-7), longNormal));
}

TEST_F(PolygonTreeTest, CrossingPolygonIsCutAndBothPartsPlaced) {
  const TPolygon b = MakePolygon({{1, 0, 0}, {1, 2, 0}, {1, 2, 2}, {1, 0, 2}});
  ASSERT_TRUE(Same(b.Normal, {4, 0, 0}));
  const TPolygon a = MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  Polygons = {b, a};
  RebuildPolygonTree();
  ASSERT_EQ(Polygons.size(), 3u);
  const TVertexList remainder = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
  const TVertexList piece = {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(Same(Polygons[1].Vertices[k], remainder[k])) << k;
    EXPECT_TRUE(Same(Polygons[2].Vertices[k], piece[k])) << k;
  }
  EXPECT_TRUE(Same(Polygons[2].Normal, a.Normal));
  ASSERT_TRUE(PolygonTree && PolygonTree->Back && PolygonTree->Front);
  EXPECT_EQ(PolygonTree->Index, 0);
  EXPECT_EQ(PolygonTree->Back->Index, 1);
  EXPECT_EQ(PolygonTree->Front->Index, 2);
  EXPECT_EQ(WalkOrder(PolygonTree), (std::vector<int32_t>{1, 0, 2}));

  // The cuts are permanent: a second rebuild finds nothing more to cut.
  RebuildPolygonTree();
  EXPECT_EQ(Polygons.size(), 3u);
  EXPECT_EQ(WalkOrder(PolygonTree), (std::vector<int32_t>{1, 0, 2}));
}

TEST_F(PolygonTreeTest, UncuttableCrossingGoesBehindAndTooSmallRemainderIsDropped) {
  // Not planar: the first three vertices lie parallel to the root's plane,
  // the last one below it, so SplitPolygon finds no cut line.
  const TPolygon bent = MakePolygon({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, -1}});
  Polygons = {FlatSquare(0), bent};
  RebuildPolygonTree();
  ASSERT_EQ(Polygons.size(), 2u);
  ASSERT_TRUE(PolygonTree->Back);
  EXPECT_EQ(PolygonTree->Back->Index, 1);
  EXPECT_FALSE(PolygonTree->Front);
  EXPECT_EQ(Polygons[1].Vertices.size(), 4u);

  // A cut whose remainder would keep only two vertices: the polygon stays in
  // the list, unchanged, but gets no node.
  ResetViewState();
  const TPolygon root = MakePolygon({{1e-6, 0, 0}, {0, 2, 0}, {0, 2, 1}}, {200, 1e-4, 0});
  const TPolygon a = MakePolygon({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}});
  Polygons = {root, a, FlatSquare(5, 30)};
  RebuildPolygonTree();
  ASSERT_EQ(Polygons.size(), 3u);
  EXPECT_EQ(Polygons[1].Vertices.size(), 4u);
  EXPECT_EQ(WalkOrder(PolygonTree), (std::vector<int32_t>{0, 2}));
}

TEST_F(PolygonTreeTest, PolygonsWithFewerThanThreeVerticesStayOutOfTheTree) {
  TPolygon two;
  two.Vertices = {{0, 0, -5}, {1, 0, 5}};  // would cross every plane here
  TPolygon none;
  Polygons = {two, FlatSquare(0), none, FlatSquare(2), two, FlatSquare(-2)};
  RebuildPolygonTree();
  EXPECT_EQ(Polygons.size(), 6u);
  ASSERT_TRUE(PolygonTree);
  EXPECT_EQ(PolygonTree->Index, 1);
  EXPECT_EQ(WalkOrder(PolygonTree), (std::vector<int32_t>{5, 1, 3}));
  EXPECT_EQ(Polygons[0].Vertices.size(), 2u);

  // Only short polygons: no tree at all.
  Polygons = {two, none};
  RebuildPolygonTree();
  EXPECT_FALSE(PolygonTree);
}

TEST_F(PolygonTreeTest, PolygonCrossingARotatedNodeIsCut) {
  // After an uneven rotation the edge and the cut line are coplanar only up
  // to rounding; the crossing polygon must still be cut, not put behind.
  for (double degrees : {0.2, 13.0, 47.5, 89.9, 161.0, 287.3}) {
    ResetViewState();
    const TPolygon b = MakePolygon({{1, 0, 0}, {1, 2, 0}, {1, 2, 2}, {1, 0, 2}});
    const TPolygon a = MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    Polygons = {b, a};
    RotateScene(RotationMatrix(degrees, 0.36, 0.48, 0.8));
    RebuildPolygonTree();
    ASSERT_EQ(Polygons.size(), 3u) << degrees;
    EXPECT_EQ(WalkOrder(PolygonTree).size(), 3u) << degrees;
  }
}

TEST_F(PolygonTreeTest, RebuildReplacesTheTreeAfterTheVerticesMoved) {
  Polygons = {FlatSquare(0), FlatSquare(1), FlatSquare(-1)};
  RebuildPolygonTree();
  EXPECT_EQ(WalkOrder(PolygonTree), (std::vector<int32_t>{2, 0, 1}));
  RotateScene(RotationMatrix(180, 1, 0, 0));  // upside down: the order reverses
  RebuildPolygonTree();
  EXPECT_EQ(WalkOrder(PolygonTree), (std::vector<int32_t>{1, 0, 2}));
  FreePolygonTree();
  EXPECT_FALSE(PolygonTree);
  FreePolygonTree();  // freeing the empty tree is harmless
  EXPECT_FALSE(PolygonTree);
}

/// A chain of Count stacked squares, each in front of all before it.
TPolygonList StackedSquares(int count) {
  TPolygonList polygons;
  polygons.reserve(count);
  for (int k = 0; k < count; ++k) polygons.push_back(FlatSquare(k));
  return polygons;
}

TEST_F(PolygonTreeTest, DeepChainFreesAndWalksWithoutRecursion) {
  // 100000 nodes in one Front chain, linked by hand: building such a chain
  // costs quadratic time, freeing and walking it must not cost stack.
  constexpr int32_t kDepth = 100000;
  PolygonTree = std::make_unique<TPolygonTreeContent>();
  TPolygonTreeContent* tail = PolygonTree.get();
  for (int32_t k = 1; k < kDepth; ++k) {
    tail->Front = std::make_unique<TPolygonTreeContent>();
    tail = tail->Front.get();
    tail->Index = k;
  }
  const std::vector<int32_t> order = WalkOrder(PolygonTree);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kDepth));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  FreePolygonTree();
  EXPECT_FALSE(PolygonTree);
}

TEST_F(PolygonTreeTest, DeepChainBuildsOnTheWorkersSmallStack) {
  // The worker rebuilds the tree on a small stack (32 KiB asked for, raised
  // to the platform minimum, well under 200 KiB); a build that recursed once
  // per level would overflow it long before this depth. A wall through
  // all the stacked squares is cut at every level on the way.
  constexpr int kDepth = 3000;
  Polygons = StackedSquares(kDepth);
  Polygons.push_back(MakePolygon(
      {{0.2, 0.5, -0.5}, {0.8, 0.5, -0.5}, {0.8, 0.5, kDepth - 0.5}, {0.2, 0.5, kDepth - 0.5}}));
  std::promise<void> done;
  ASSERT_TRUE(StartDetachedThread(32768, [&] {
    RebuildPolygonTree();
    done.set_value();
  }));
  done.get_future().wait();
  ASSERT_EQ(Polygons.size(), 2u * kDepth + 1);
  // The squares form the Front chain; the wall piece between levels k - 1
  // and k hangs behind square k, the lowest piece behind square 0, the
  // highest in front of the last square.
  int depth = 0;
  const TPolygonTreeContent* n = PolygonTree.get();
  for (; n && depth < kDepth; n = n->Front.get()) {
    EXPECT_EQ(n->Index, depth);
    ASSERT_TRUE(n->Back);
    const TPolygon& piece = Polygons[n->Back->Index];
    double low = piece.Vertices[0].Z, high = low;
    for (const TVertex& v : piece.Vertices) {
      low = std::min(low, v.Z);
      high = std::max(high, v.Z);
    }
    EXPECT_NEAR(low, depth == 0 ? -0.5 : depth - 1, 1e-9);
    EXPECT_NEAR(high, depth, 1e-9);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  ASSERT_TRUE(n);
  EXPECT_FALSE(n->Front || n->Back);
  EXPECT_NEAR(Polygons[n->Index].Vertices[0].Z, kDepth - 1, 1e-9);
  EXPECT_EQ(WalkOrder(PolygonTree).size(), 2u * kDepth + 1);
}

TEST_F(PolygonTreeTest, HundredThousandChainBuildsAndFrees) {
  // A chain's tree costs depth squared over two side tests, far past the
  // budget here: the squares are drawn in depth order, bottom to top.
  constexpr int kDepth = 100000;
  Polygons = StackedSquares(kDepth);
  RebuildPolygonTree();
  const std::vector<int32_t> order = WalkOrder(PolygonTree);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kDepth));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  FreePolygonTree();
  EXPECT_FALSE(PolygonTree);
}

}  // namespace

namespace {

TEST(PolygonTreeBudget, CutLimitFollowsTheBudgetAndTheCeiling) {
  struct Case {
    std::size_t count, limit;
  };
  const Case cases[] = {
      {0, kExtraPieces},
      {10, 10 + kPiecesPerPolygon * 10 + kExtraPieces},
      {20000, kMaxPolygonsForCuts},
      {kMaxPolygonsForCuts, kMaxPolygonsForCuts},
      {kMaxPolygonsForCuts + 7, kMaxPolygonsForCuts + 7},
  };
  for (const Case& c : cases) EXPECT_EQ(CutLimit(c.count), c.limit) << c.count;
}

TEST(PolygonTreeBudget, SpentBudgetPutsCrossingPolygonsWholeOnTheSideOfTheirCentroid) {
  // 1000 large random triangles need far more pieces than the budget.
  ResetViewState();
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> coordinate(-50, 50);
  auto point = [&] { return TVertex{coordinate(rng), coordinate(rng), coordinate(rng)}; };
  for (int k = 0; k < 1000; ++k) Polygons.push_back(MakePolygon({point(), point(), point()}));
  RebuildPolygonTree();
  ASSERT_EQ(Polygons.size(), CutLimit(1000));
  EXPECT_EQ(WalkOrder(PolygonTree).size(), Polygons.size());

  // Every polygon in a Front subtree lies in front of the node, or crosses
  // it (left whole) with its centroid in front; a crossing one never goes
  // Front otherwise.
  int crossing = 0;
  std::vector<const TPolygonTreeContent*> nodes = {PolygonTree.get()};
  while (!nodes.empty()) {
    const TPolygonTreeContent* node = nodes.back();
    nodes.pop_back();
    const TPolygon& b = Polygons[node->Index];
    if (node->Front) {
      WalkPolygonTree(node->Front, [&](int32_t i) {
        const TPolygon& a = Polygons[i];
        if (PolygonInFront(a, b)) return;
        ++crossing;
        TVertex c;
        const double k = 1.0 / static_cast<double>(a.Vertices.size());
        for (const TVertex& v : a.Vertices) c = {c.X + v.X * k, c.Y + v.Y * k, c.Z + v.Z * k};
        const double s = b.Normal.Z >= 0 ? 1 : -1;
        const TVertex& b0 = b.Vertices[0];
        EXPECT_GE((c.X - b0.X) * s * b.Normal.X + (c.Y - b0.Y) * s * b.Normal.Y +
                      (c.Z - b0.Z) * s * b.Normal.Z,
                  -1e-6)
            << i << " in front of " << node->Index;
      });
    }
    if (node->Front) nodes.push_back(node->Front.get());
    if (node->Back) nodes.push_back(node->Back.get());
    if (crossing > 20000) break;  // enough seen
  }
  EXPECT_GT(crossing, 0);
  ResetViewState();
}

}  // namespace
