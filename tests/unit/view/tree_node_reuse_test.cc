// A rebuild after a turn fills the old tree's nodes again: each polygon
// gets back a node of the old tree, laid out in the old walk's order, and
// the tree is the one a fresh build gives.
#include "view/tree_node_reuse.h"

#include "scene/state.h"
#include "tests/inputs/drag_matrix.h"
#include "tests/inputs/tree_inputs.h"
#include "view/polygon_tree.h"
#include "view/rotation.h"
#include "view/view_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

class TreeNodeReuse : public ::testing::Test {
protected:
  void SetUp() override { ResetViewState(); }
  void TearDown() override { ResetViewState(); }
};

/// The nodes of Root in the order of its walk.
std::vector<const TPolygonTreeContent*> NodesInWalkOrder(const TPolygonTree& root) {
  std::vector<const TPolygonTreeContent*> nodes, pending;
  const TPolygonTreeContent* node = root.get();
  while (node || !pending.empty()) {
    for (; node; node = node->Back.get()) pending.push_back(node);
    node = pending.back();
    pending.pop_back();
    nodes.push_back(node);
    node = node->Front.get();
  }
  return nodes;
}

/// A node for polygon Index with the given subtrees.
TPolygonTree Node(int32_t index, TPolygonTree back = nullptr, TPolygonTree front = nullptr) {
  auto node = std::make_unique<TPolygonTreeContent>();
  node->Index = index;
  node->Back = std::move(back);
  node->Front = std::move(front);
  return node;
}

TEST_F(TreeNodeReuse, ATurnedRebuildFillsTheOldNodesInWalkOrderAndBuildsTheSameTree) {
  // A turn changes which side of some planes faces the viewer, and so the
  // order of their subtrees in the walk: a one-pixel turn only of a few, so
  // that the new walk reads nearly all nodes in the order of memory.
  const struct {
    TMatrix Turn;
    bool Pixel;
  } turns[] = {{DragMatrix(), true},
               {AxisTurnMatrix(7.3, 0.36, 0.48, 0.8), false},
               {AxisTurnMatrix(133.7, 0.48, 0.6, 0.64), false}};
  for (const auto& [turn, pixel] : turns) {
    Polygons = tree_inputs::StackedSquaresAndTriangles(30, 40);
    RebuildPolygonTree();
    const std::vector<const TPolygonTreeContent*> before = NodesInWalkOrder(PolygonTree);
    ASSERT_GT(before.size(), 70u);

    RotateScene(turn);
    TPolygonList fresh = Polygons;
    const TPlaneTolerance first = PolygonTreeMemory.Tolerance;
    RebuildTurnedPolygonTree();
    TPolygonTree freshTree;
    BuildPolygonTree(fresh, freshTree, first, PolygonTreeMemory.SurfaceCount);

    // The same tree as a build with new nodes...
    ASSERT_EQ(Polygons.size(), fresh.size());
    EXPECT_EQ(FarToNearOrder(PolygonTree), FarToNearOrder(freshTree));
    // ...on the old nodes, laid out in the order of the old walk.
    const std::vector<const TPolygonTreeContent*> after = NodesInWalkOrder(PolygonTree);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::set(after.begin(), after.end()), std::set(before.begin(), before.end()));
    if (pixel) {
      std::size_t ascending = 0;
      for (std::size_t k = 1; k < after.size(); ++k)
        ascending += std::less<>()(after[k - 1], after[k]) ? 1 : 0;
      EXPECT_GE(ascending * 100, (after.size() - 1) * 95);
    }
    FreePolygonTree(freshTree);
    FreePolygonTree();
  }
}

TEST_F(TreeNodeReuse, EachPolygonGetsItsOldNodeOnceAndTheRestIsFreed) {
  // Walk order: polygon 2, then 0 (the root), then 1 and 3; polygon 3 lies
  // past a list of Count = 3.
  TPolygonTree root = Node(0, Node(2), Node(1, nullptr, Node(3)));
  std::vector<const TPolygonTreeContent*> old = NodesInWalkOrder(root);
  std::sort(old.begin(), old.end(), std::less<>());
  {
    const TTreeNodeReuse reuse(root, 3);
    EXPECT_FALSE(root);
    // The k-th lowest address goes to the polygon the walk visited k-th.
    const struct {
      int32_t Index;
      const TPolygonTreeContent* Expected;  // null: a new one
    } cases[] = {{1, old[2]}, {2, old[0]}, {1, nullptr}, {0, old[1]}, {3, nullptr}, {-1, nullptr}};
    std::vector<TPolygonTree> made;
    for (const auto& c : cases) {
      made.push_back(MakeTreeNode(c.Index));
      const TPolygonTreeContent* node = made.back().get();
      ASSERT_TRUE(node) << c.Index;
      EXPECT_EQ(node->Index, 0) << c.Index;
      EXPECT_FALSE(node->Front || node->Back) << c.Index;
      // A new node may take the memory of the one freed for polygon 3.
      if (c.Expected) {
        EXPECT_EQ(node, c.Expected) << c.Index;
      }
    }
  }
}

}  // namespace
