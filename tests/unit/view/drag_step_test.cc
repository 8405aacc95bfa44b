#include "view/drag_step.h"

#include <gtest/gtest.h>

namespace {

class DragStepTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDragState(); }
  void TearDown() override { ResetDragState(); }
};

TEST(DragAngle, IntegerProductThenDoubleDivision) {
  struct Case { int32_t delta, size; double expected; };
  const Case cases[] = {
      {900, 900, 180.0},            // whole width: half a turn
      {-900, 900, -180.0},
      {1, 900, 180.0 / 900.0},      // 0.2 degrees, as the double quotient
      {650, 650, 180.0},
      {7, 650, 1260.0 / 650.0},
      {0, 900, 0.0},
      {65535, 1, 11796300.0},       // largest 16-bit distance: no overflow
      {-65535, 640, -11796300.0 / 640.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DragAngle(c.delta, c.size), c.expected) << c.delta << " / " << c.size;
  }
  EXPECT_EQ(DragAngle(1, 900), 0.2);
}

TEST_F(DragStepTest, MotionWithoutButtonDoesNothing) {
  EXPECT_FALSE(TakeDragStep(100, 50, true, 900, 650).has_value());
  EXPECT_EQ(LastMouseX, 0);
  EXPECT_EQ(LastMouseY, 0);
}

TEST_F(DragStepTest, DragTurnsByTheDistanceAndMovesTheLastPosition) {
  PressMouseButton(100, 200);
  EXPECT_TRUE(MouseDown);
  const auto first = TakeDragStep(190, 135, true, 900, 650);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->AngleY, 90 * 180 / 900.0);   // right: about the vertical axis
  EXPECT_EQ(first->AngleX, -65 * 180 / 650.0);  // up: about the horizontal axis
  EXPECT_EQ(LastMouseX, 190);
  EXPECT_EQ(LastMouseY, 135);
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
  EXPECT_EQ(LastMouseX, 10);
  const auto step = TakeDragStep(460, 10, true, 900, 650);
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->AngleY, 90.0);
}

TEST_F(DragStepTest, SecondButtonMovesTheLastPositionAndAnyReleaseEndsTheDrag) {
  PressMouseButton(10, 10);
  PressMouseButton(300, 400);  // another button while one is held
  EXPECT_EQ(LastMouseX, 300);
  EXPECT_EQ(LastMouseY, 400);
  const auto step = TakeDragStep(300, 400, true, 900, 650);
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->AngleX, 0.0);
  EXPECT_EQ(step->AngleY, 0.0);
  ReleaseMouseButton();
  EXPECT_FALSE(MouseDown);
  EXPECT_FALSE(TakeDragStep(600, 400, true, 900, 650).has_value());
  EXPECT_EQ(LastMouseX, 300);
}

TEST_F(DragStepTest, ClickWithoutMotionOnlyMovesTheLastPosition) {
  PressMouseButton(42, 17);
  ReleaseMouseButton();
  EXPECT_FALSE(MouseDown);
  EXPECT_EQ(LastMouseX, 42);
  EXPECT_EQ(LastMouseY, 17);
}

}  // namespace
