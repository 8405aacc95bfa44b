// The room a tree's builds keep lives in one builder object: what a build
// gives never depends on which builder lends it room or on what that one
// built before, two builders share nothing, and the one reset gives back
// the program-wide builder's room whichever thread built last.
#include "scene/state.h"
#include "tests/inputs/drag_matrix.h"
#include "tests/inputs/tree_inputs.h"
#include "view/polygon_tree.h"
#include "view/rotation.h"
#include "view/view_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

class PolygonTreeBuilderTest : public ::testing::Test {
protected:
  void SetUp() override { ResetViewState(); }
  void TearDown() override { ResetViewState(); }
};

/// The far-to-near order and the polygons of a build of Surface with Builder.
struct TBuilt {
  std::vector<int32_t> Order;
  TPolygonList Polygons;
};
TBuilt BuildWith(TPolygonTreeBuilder& builder, const TPolygonList& surface) {
  TBuilt built{{}, surface};
  TPolygonTree tree;
  BuildPolygonTree(builder, built.Polygons, tree);
  built.Order = FarToNearOrder(tree);
  return built;
}

TEST_F(PolygonTreeBuilderTest, BuildsDoNotDependOnTheBuilderOrWhatItBuiltBefore) {
  // Crossing polygons, so the build cuts; the larger one first, so the used
  // builder's lists are longer than the second surface needs.
  const TPolygonList large = tree_inputs::StackedSquaresAndTriangles(40, 60);
  const TPolygonList small = tree_inputs::StackedSquaresAndTriangles(12, 9);
  TPolygonTreeBuilder fresh, used;
  BuildWith(used, large);
  const std::size_t usedRoom = used.Room();
  ASSERT_GT(usedRoom, 0u);

  const TBuilt once = BuildWith(fresh, small);
  const TBuilt again = BuildWith(used, small);
  ASSERT_GT(once.Polygons.size(), small.size());  // it did cut
  EXPECT_EQ(once.Order, again.Order);
  ASSERT_EQ(once.Polygons.size(), again.Polygons.size());
  for (std::size_t i = 0; i < once.Polygons.size(); ++i) {
    const TVertexList& a = once.Polygons[i].Vertices;
    const TVertexList& b = again.Polygons[i].Vertices;
    ASSERT_EQ(a.size(), b.size()) << i;
    for (std::size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(std::memcmp(&a[k], &b[k], sizeof(TVertex)), 0) << i << " " << k;
    }
  }

  // A build with one builder leaves the other's room alone.
  const std::size_t freshRoom = fresh.Room();
  BuildWith(used, large);
  EXPECT_EQ(fresh.Room(), freshRoom);
  // Clear gives all of it back.
  used.Clear();
  EXPECT_EQ(used.Room(), 0u);
}

TEST_F(PolygonTreeBuilderTest, TheResetGivesBackTheRoomOfABuildOnAnotherThread) {
  // As the worker does: the program-wide tree built on its own thread, then
  // a drag step's rebuild on the main thread fills the old tree's nodes.
  Polygons = tree_inputs::StackedSquaresAndTriangles(30, 40);
  std::thread worker([] { RebuildPolygonTree(); });
  worker.join();
  ASSERT_TRUE(PolygonTree);
  EXPECT_GT(PolygonTreeBuilder.Room(), 0u);
  RotateScene(DragMatrix());
  RebuildTurnedPolygonTree();
  const std::size_t afterStep = PolygonTreeBuilder.Room();
  EXPECT_GT(afterStep, 0u);

  // The last build on a helper thread again: the reset on the main thread
  // still reaches its room.
  std::thread again([] {
    RotateScene(DragMatrix());
    RebuildTurnedPolygonTree();
  });
  again.join();
  ASSERT_GT(PolygonTreeBuilder.Room(), 0u);
  ResetViewState();
  EXPECT_EQ(PolygonTreeBuilder.Room(), 0u);
  EXPECT_FALSE(PolygonTree);
}

}  // namespace
