#include "view/drag_step.h"

#include "scene/state.h"
#include "scene/surface_hold.h"
#include "view/view_state.h"
#include "view/polygon_tree.h"
#include "view/rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

/// Readable test output of a window event, e.g. "Motion(3,4)".
void PrintTo(const TWindowEvent& event, std::ostream* os) {
  using K = TWindowEvent::TKind;
  switch (event.Kind) {
    case K::ButtonDown:
      *os << "ButtonDown(" << event.X << "," << event.Y << ")";
      break;
    case K::ButtonUp:
      *os << "ButtonUp";
      break;
    case K::Motion:
      *os << "Motion(" << event.X << "," << event.Y << ")";
      break;
    case K::Expose:
      *os << "Expose";
      break;
    case K::Quit:
      *os << "Quit";
      break;
    case K::Ignored:
      *os << "Ignored";
      break;
  }
}

namespace {

class DragStepTest : public ::testing::Test {
protected:
  void SetUp() override { ResetViewState(); }
  void TearDown() override { ResetViewState(); }
};

TEST(DragAngle, IntegerProductThenDoubleDivision) {
  struct Case {
    int32_t delta, size;
    double expected;
  };
  const Case cases[] = {
      {900, 900, 180.0},  // whole width: half a turn
      {-900, 900, -180.0},
      {1, 900, 180.0 / 900.0},  // 0.2 degrees, as the double quotient
      {650, 650, 180.0},
      {7, 650, 1260.0 / 650.0},
      {0, 900, 0.0},
      {65535, 1, 11796300.0},  // largest 16-bit distance: no overflow
      {-65535, 640, -11796300.0 / 640.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DragAngle(c.delta, c.size), c.expected) << c.delta << " / " << c.size;
  }
  EXPECT_EQ(DragAngle(1, 900), 0.2);
}

TEST_F(DragStepTest, MotionWithoutButtonDoesNothing) {
  EXPECT_FALSE(TakeDragStep(100, 50, true, 900, 650).has_value());
  EXPECT_EQ(DragState.LastMouseX, 0);
  EXPECT_EQ(DragState.LastMouseY, 0);
}

TEST_F(DragStepTest, DragTurnsByTheDistanceAndMovesTheLastPosition) {
  PressMouseButton(100, 200);
  EXPECT_TRUE(DragState.MouseDown);
  const auto first = TakeDragStep(190, 135, true, 900, 650);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->AngleY, 90 * 180 / 900.0);   // right: about the vertical axis
  EXPECT_EQ(first->AngleX, -65 * 180 / 650.0);  // up: about the horizontal axis
  EXPECT_EQ(DragState.LastMouseX, 190);
  EXPECT_EQ(DragState.LastMouseY, 135);
  // The next step starts where the last one ended.
  const auto second = TakeDragStep(191, 135, true, 900, 650);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->AngleY, 0.2);
  EXPECT_EQ(second->AngleX, 0.0);
}

TEST_F(DragStepTest, MotionWhileBusyIsDroppedAndTheNextStepCoversTheWholeWay) {
  PressMouseButton(10, 10);
  EXPECT_FALSE(TakeDragStep(50, 10, false, 900, 650).has_value());
  EXPECT_FALSE(TakeDragStep(200, 10, false, 900, 650).has_value());
  EXPECT_EQ(DragState.LastMouseX, 10);
  const auto step = TakeDragStep(460, 10, true, 900, 650);
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->AngleY, 90.0);
}

TEST_F(DragStepTest, SecondButtonMovesTheLastPositionAndAnyReleaseEndsTheDrag) {
  PressMouseButton(10, 10);
  PressMouseButton(300, 400);  // another button while one is held
  EXPECT_EQ(DragState.LastMouseX, 300);
  EXPECT_EQ(DragState.LastMouseY, 400);
  const auto step = TakeDragStep(300, 400, true, 900, 650);
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->AngleX, 0.0);
  EXPECT_EQ(step->AngleY, 0.0);
  ReleaseMouseButton();
  EXPECT_FALSE(DragState.MouseDown);
  EXPECT_FALSE(TakeDragStep(600, 400, true, 900, 650).has_value());
  EXPECT_EQ(DragState.LastMouseX, 300);
}

TEST_F(DragStepTest, ClickWithoutMotionOnlyMovesTheLastPosition) {
  PressMouseButton(42, 17);
  ReleaseMouseButton();
  EXPECT_FALSE(DragState.MouseDown);
  EXPECT_EQ(DragState.LastMouseX, 42);
  EXPECT_EQ(DragState.LastMouseY, 17);
}

TEST_F(DragStepTest, ResetPutsTheWholeDragStateBack) {
  PressMouseButton(5, 6);
  ResetDragState();
  EXPECT_FALSE(DragState.MouseDown);
  EXPECT_EQ(DragState.LastMouseX, 0);
  EXPECT_EQ(DragState.LastMouseY, 0);
}

// -- merging the motion events of one round of the event loop --------------

using K = TWindowEvent::TKind;

TWindowEvent Down(int32_t x, int32_t y) { return {K::ButtonDown, x, y}; }
TWindowEvent Up() { return {K::ButtonUp}; }
TWindowEvent Move(int32_t x, int32_t y) { return {K::Motion, x, y}; }
const TWindowEvent Expose{K::Expose};
const TWindowEvent Quit{K::Quit};
const TWindowEvent Key{K::Ignored};

struct TMergeCase {
  const char* Name;
  std::vector<TWindowEvent> In;
  std::vector<TWindowEvent> Out;
};

void PrintTo(const TMergeCase& c, std::ostream* os) { *os << c.Name; }

class MotionMerge : public testing::TestWithParam<TMergeCase> {};

TEST_P(MotionMerge, EachRunOfMotionsBecomesItsLastMotion) {
  EXPECT_EQ(::MergeMotions(GetParam().In), GetParam().Out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MotionMerge,
    testing::Values(TMergeCase{"Empty", {}, {}},
                    TMergeCase{"OneMotionStays", {Move(3, 4)}, {Move(3, 4)}},
                    TMergeCase{"RunGoesToItsLastPosition",
                               {Down(1, 1), Move(2, 1), Move(5, 3), Move(9, 7), Up()},
                               {Down(1, 1), Move(9, 7), Up()}},
                    TMergeCase{"ButtonEventsEndARun",
                               {Move(1, 0), Move(2, 0), Down(2, 0), Move(3, 0), Move(4, 0), Up(),
                                Move(5, 0), Move(6, 0)},
                               {Move(2, 0), Down(2, 0), Move(4, 0), Up(), Move(6, 0)}},
                    TMergeCase{"ExposeAndQuitEndARunAndKeepTheirPlace",
                               {Move(1, 1), Expose, Move(2, 2), Move(3, 3), Quit, Move(4, 4)},
                               {Move(1, 1), Expose, Move(3, 3), Quit, Move(4, 4)}},
                    TMergeCase{"IgnoredEventsGoAndDoNotEndARun",
                               {Key, Move(1, 1), Key, Move(8, 2), Key},
                               {Move(8, 2)}},
                    TMergeCase{"PressWithoutMotionStays",
                               {Down(4, 4), Up(), Down(7, 7)},
                               {Down(4, 4), Up(), Down(7, 7)}}),
    [](const testing::TestParamInfo<TMergeCase>& info) { return std::string(info.param.Name); });

// -- the drag step on the scene ---------------------------------------------

/// The turn of a step without OpenGL: Rx(AngleX) * Ry(AngleY), in the
/// column layout the window reads back from OpenGL.
TMatrix TestTurn(const TDragAngles& a) {
  const double x = a.AngleX * M_PI / 180, y = a.AngleY * M_PI / 180;
  const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y);
  TMatrix m;
  m.Col[0] = {cy, sx * sy, -cx * sy, 0};
  m.Col[1] = {0, cx, sx, 0};
  m.Col[2] = {sy, -sx * cy, cx * cy, 0};
  m.Col[3] = {0, 0, 0, 1};
  return m;
}

class RunDragStepTest : public DragStepTest {
protected:
  void SetUp() override {
    DragStepTest::SetUp();
    TPolygon p;
    p.Vertices = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    Polygons = {p};
    RebuildPolygonTree();
  }
  /// The turns the step asked for.
  std::vector<TDragAngles> turns_;
  TDragTurn turn_ = [this](const TDragAngles& a) {
    turns_.push_back(a);
    return TestTurn(a);
  };
};

TEST_F(RunDragStepTest, MergedStepTurnsByTheSummedMotionOnce) {
  // Motions to (120, 0), (300, 0), (400, 130) from (100, 0) merge into the
  // last one: one turn, as a single motion from (100, 0) to (400, 130) gives.
  PressMouseButton(100, 0);
  for (const TWindowEvent& e : ::MergeMotions({Move(120, 0), Move(300, 0), Move(400, 130)}))
    EXPECT_TRUE(RunDragStep(e.X, e.Y, turn_));
  ASSERT_EQ(turns_.size(), 1u);
  EXPECT_EQ(turns_[0].AngleY, DragAngle(300, ScreenWidth));
  EXPECT_EQ(turns_[0].AngleX, DragAngle(130, ScreenHeight));
  EXPECT_TRUE(Idle.load());
  EXPECT_TRUE(NeedsRedraw.load());
  EXPECT_NE(Polygons[0].Vertices[0].X, 10.0);  // turned
  EXPECT_TRUE(PolygonTree);
}

TEST_F(RunDragStepTest, WaitingReadRunsWhileIdleBeforeTheTurnAndBusyStepsAreDropped) {
  std::vector<double> seen;  // the first vertex's x when the read ran
  WaitToRead([&] {
    EXPECT_TRUE(Idle.load());
    seen.push_back(Polygons[0].Vertices[0].X);
  });
  EXPECT_FALSE(RunDragStep(50, 0, turn_));  // no button held: no read, no turn
  PressMouseButton(0, 0);
  Idle.store(false);
  EXPECT_FALSE(RunDragStep(50, 0, turn_));  // busy: dropped
  EXPECT_EQ(DragState.LastMouseX, 0);
  EXPECT_TRUE(seen.empty());
  Idle.store(true);
  EXPECT_TRUE(RunDragStep(90, 0, turn_));
  EXPECT_EQ(seen, std::vector<double>{10.0});
  EXPECT_FALSE(ReadWaiting());
  ASSERT_EQ(turns_.size(), 1u);
  EXPECT_EQ(turns_[0].AngleY, DragAngle(90, ScreenWidth));
  // A read runs once: the next step finds nothing waiting.
  EXPECT_TRUE(RunDragStep(120, 0, turn_));
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(RunDragStepTest, TurnThatTheWindowCannotGiveDropsTheStep) {
  // A context that no longer answers gives no matrix: nothing is turned,
  // the last position stays, and the next step turns by the whole motion.
  PressMouseButton(0, 0);
  const TPolygonTreeContent* tree = PolygonTree.get();
  EXPECT_FALSE(RunDragStep(90, 0, [](const TDragAngles&) { return std::optional<TMatrix>(); }));
  EXPECT_EQ(Polygons[0].Vertices[0].X, 10.0);
  EXPECT_EQ(PolygonTree.get(), tree);
  EXPECT_EQ(DragState.LastMouseX, 0);
  EXPECT_TRUE(Idle.load());
  EXPECT_TRUE(RunDragStep(120, 0, turn_));
  ASSERT_EQ(turns_.size(), 1u);
  EXPECT_EQ(turns_[0].AngleY, DragAngle(120, ScreenWidth));
}

TEST_F(RunDragStepTest, ReadThatLetsOtherWorkTakeTheSurfaceDropsTheStep) {
  // A read's error dialog runs the main loop, in which other work may start.
  WaitToRead([] { ASSERT_TRUE(TryTakeIdle()); });
  PressMouseButton(0, 0);
  EXPECT_FALSE(RunDragStep(90, 0, turn_));
  EXPECT_TRUE(turns_.empty());
  EXPECT_EQ(DragState.LastMouseX, 0);
  EXPECT_EQ(Polygons[0].Vertices[0].X, 10.0);
}

}  // namespace
