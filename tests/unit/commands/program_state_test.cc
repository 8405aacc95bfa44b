#include "commands/program_state.h"

#include "commands/computation.h"
#include "commands/load_save_commands.h"
#include "formats/polygon_text_file.h"
#include "scene/state.h"
#include "tests/unit/commands/command_test.h"
#include "view/drag_step.h"
#include "view/polygon_tree.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

namespace {

/// Two squares whose planes cross: the second is cut by the first's plane.
TPolygonList CrossingSquares() {
  TPolygon wall;
  wall.Vertices = {{1, 0, 0}, {1, 2, 0}, {1, 2, 2}, {1, 0, 2}};
  wall.Normal = {4, 0, 0};
  TPolygon floor;
  floor.Vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  floor.Normal = {0, 0, 4};
  return {wall, floor};
}

using ProgramState = CommandTest;

// Every piece of state a command or module leaves behind is back at its
// start value after the one reset, and what runs next sees a fresh start.
TEST_F(ProgramState, OneResetGivesWhatAFreshStartGives) {
  // The scene and the tree's memory of a surface built before.
  CurrentPolynomial = "max{x,y}";
  MaxX = 7;
  Zoom = -10;
  Polygons = CrossingSquares();
  RebuildPolygonTree();
  PolygonTreeMemory.Tolerance = TPlaneTolerance::RoundingAware;
  PolygonTreeMemory.DepthOrdered = true;
  // A drag in progress.
  PressMouseButton(10, 20);
  // A computation that could not start, and a recolour and a save that
  // wait for a running computation.
  SetWorkerStarter([](std::size_t, std::function<void()>) { return false; });
  StartComputation("max{0,x}");
  Idle.store(false);
  fake_.ColorAnswers.push_back(TColor{0, 1, 0});
  DrawColorCommand();
  fake_.SaveAnswers.push_back(dir_.File("wartet.kvd"));
  TFileDialogRequest saveDialog;
  SaveCommand(saveDialog);
  Idle.store(true);
  ASSERT_TRUE(RecolourPending());
  ASSERT_TRUE(SavePending());
  fake_.Errors.clear();

  ResetProgramState();

  EXPECT_EQ(CurrentPolynomial, kStartPolynomial);
  EXPECT_EQ(MaxX, kStartBoxHalfWidth);
  EXPECT_EQ(Zoom, kStartZoom);
  EXPECT_TRUE(Polygons.empty());
  EXPECT_FALSE(PolygonTree);
  EXPECT_TRUE(Idle.load());
  EXPECT_FALSE(NeedsRedraw.load());
  EXPECT_FALSE(DragState.MouseDown);
  EXPECT_EQ(DragState.LastMouseX, 0);
  EXPECT_FALSE(RecolourPending());
  EXPECT_FALSE(SavePending());
  ReportComputationFailure();
  EXPECT_TRUE(fake_.Errors.empty()) << "a failure of before the reset is not reported";
  EXPECT_EQ(PolygonTreeMemory.Tolerance, TPlaneTolerance::Fixed);
  EXPECT_FALSE(PolygonTreeMemory.DepthOrdered);
  EXPECT_EQ(PolygonTreeMemory.SurfaceCount, 0u);

  // A drag step's rebuild right after the reset gives what the first build
  // of a fresh start gives.
  TPolygonList fresh = CrossingSquares();
  TPolygonTreeBuilder builder;
  TPolygonTree freshTree;
  BuildPolygonTree(builder, fresh, freshTree);
  Polygons = CrossingSquares();
  RebuildTurnedPolygonTree();
  ASSERT_EQ(Polygons.size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    EXPECT_EQ(Polygons[i].Vertices.size(), fresh[i].Vertices.size()) << "polygon " << i;
  }
  EXPECT_EQ(FarToNearOrder(PolygonTree), FarToNearOrder(freshTree));
  FreePolygonTree(freshTree);
}

// Nothing is wired by hand at start-up: right after the reset a drag step
// takes the surface as every change does, so a save that waited for a
// computation that ended before the tick writes the surface unturned.
TEST_F(ProgramState, ADragStepAfterTheResetWritesTheWaitingSavesFirst) {
  ResetProgramState();
  TPolygon p;
  p.Vertices = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
  Polygons = {p};
  RebuildPolygonTree();
  Idle.store(false);  // a computation runs
  const std::string file = dir_.File("vor_dem_drehen.txt");
  fake_.SaveAnswers.push_back(file);
  TFileDialogRequest saveDialog;
  SaveCommand(saveDialog);
  ASSERT_TRUE(SavePending());
  Idle.store(true);  // it ends; no tick has run yet

  PressMouseButton(0, 0);
  ASSERT_TRUE(RunDragStep(ScreenWidth / 2, 0, QuarterTurn));
  EXPECT_FALSE(SavePending());
  EXPECT_EQ(ReadBytes(file), PolygonTextLine(p) + "\n");
  EXPECT_EQ(Polygons[0].Vertices[0].Z, -10.0) << "the drag step turned the surface";
  EXPECT_TRUE(fake_.Errors.empty());
}

}  // namespace
