/*
 * Tests the view commands, which act on global view state: zoom steps, fitting zoom and far plane
 * to the scene extents, transparency levels, the depth and axes toggles with the captions they
 * return, and packed colour values. The draw and background colour dialogs run through fake
 * dialogs, which hand out queued answers and record each request. A draw colour chosen while Idle
 * is false waits until a RunWaitingWork tick finds the program idle. ClearWaitingWork drops a
 * waiting recolour.
 */
#include "view/view_commands.h"

#include "platform/fake_dialogs.h"
#include "scene/state.h"
#include "scene/surface_hold.h"
#include "view/view_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

/// A colour value as the failure messages show it: "0x" and eight hex digits.
std::string HexValue(int32_t value) {
  // Sixteen bytes fit "0x", eight digits and the terminator. The cast makes negative values print
  // their bit pattern, so -1 shows as 0xFFFFFFFF.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(value));
  return text;
}

/// Every test starts from the program's start values with no frame asked for
/// and no recolour waiting.
class ViewCommandsTest : public ::testing::Test {
protected:
  void SetUp() override { ResetViewState(); }
  void TearDown() override { ResetViewState(); }

  /// Two polygons with colours and alphas of their own, as a file may bring.
  static void AddColouredPolygons() {
    TPolygon a;
    a.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    a.R = 0.1;
    a.G = 0.2;
    a.B = 0.3;
    a.Alpha = 0.25;
    TPolygon b = a;
    b.R = 0.9;
    b.G = 0.8;
    b.B = 0.7;
    b.Alpha = 1.0;
    Polygons = {a, b};
  }

  // Each colour request takes the next entry of ColorAnswers and is logged as a title and preset
  // pair in ColorRequests. With no answer queued, the dialog counts as cancelled.
  TScopedFakeDialogs dialogs;
};

TEST_F(ViewCommandsTest, ZoomStepsAddTheirStepAndAskForAFrame) {
  struct Case {
    double step;
    double zoom;
  };
  // Each step is added to a zoom of -150, for example 10 gives -140; the sign of the step sets the
  // direction.
  const Case cases[] = {{1, -149}, {10, -140}, {50, -100}, {-1, -151}, {-10, -160}, {-50, -200}};
  for (const Case& c : cases) {
    Zoom = -150;
    NeedsRedraw.store(false);
    ZoomCommand(c.step);
    EXPECT_EQ(Zoom, c.zoom) << "step " << c.step;
    EXPECT_TRUE(NeedsRedraw.load());
  }
}

TEST_F(ViewCommandsTest, ZoomHasNoBoundAtTheCamera) {
  // 150 unit steps from the start value of -150 reach exactly 0, and the next step goes past the
  // camera to 1.
  for (int i = 0; i < 150; ++i) ZoomCommand(1);
  EXPECT_EQ(Zoom, 0.0);
  ZoomCommand(1);
  EXPECT_EQ(Zoom, 1.0);
}

TEST_F(ViewCommandsTest, FitFollowsTheLargestHalfWidthAndRaisesFarPlaneByMaxZOnly) {
  struct Case {
    int32_t x, y, z;
    double zoom;
    int32_t farPlane;
    bool newProjection;
  };
  // One sequence: the far plane is never lowered again.
  const Case cases[] = {
      {40, 40, 40, -150, 10000, false},    {100, 40, 40, -375, 10000, false},
      {40, 300, 40, -1125, 10000, false},  {40, 40, 2000, -7500, 20000, true},
      {40, 40, 40, -150, 20000, false},    {3000, 40, 1000, -11250, 20000, false},
      {1, 1, 2001, -7503.75, 20010, true},
  };
  // Expected values follow Zoom = -3.75 times the largest of MaxX, MaxY and MaxZ. FarPlane is
  // raised to ten times MaxZ only when that exceeds it. The function returns true just when it was
  // raised: MaxZ 2000 gives 20000 over 10000, while the later MaxZ 1000 leaves 20000.
  for (const Case& c : cases) {
    MaxX = c.x;
    MaxY = c.y;
    MaxZ = c.z;
    NeedsRedraw.store(false);
    SCOPED_TRACE("box " + std::to_string(c.x) + " x " + std::to_string(c.y) + " x " +
                 std::to_string(c.z));
    EXPECT_EQ(FitZoomAndFarPlane(), c.newProjection);
    EXPECT_EQ(Zoom, c.zoom);
    EXPECT_EQ(FarPlane, c.farPlane);
    EXPECT_FALSE(NeedsRedraw.load()) << "the GL part asks for the frame after the projection";
  }
}

TEST_F(ViewCommandsTest, FitWithAHugeDepthHoldsFarPlaneAtTheLargestInteger) {
  // Ten times this MaxZ is beyond int32, and the far plane is held at the int32 maximum instead.
  // The second call returns false because that value cannot be raised further.
  MaxZ = std::numeric_limits<int32_t>::max();
  EXPECT_TRUE(FitZoomAndFarPlane());
  EXPECT_EQ(FarPlane, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Zoom, -3.75 * std::numeric_limits<int32_t>::max());
  EXPECT_FALSE(FitZoomAndFarPlane());
}

TEST_F(ViewCommandsTest, TransparencyLevelsSetOpacityDepthTestAndCaption) {
  // Opacity drops by a tenth per level, and only level 0 turns the depth test on.
  const double opacity[] = {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1};
  for (int level = 0; level < kTransparencyLevels; ++level) {
    // Start each level from the opposite depth state to see it is set, not kept.
    DepthTestOn = level != 0;
    const std::string caption = SetTransparencyLevel(level);
    SCOPED_TRACE("Transparenz=0." + std::to_string(level));
    EXPECT_EQ(Opacity, opacity[level]);
    EXPECT_EQ(DepthTestOn, level == 0);
    EXPECT_EQ(caption, level == 0 ? "Tiefenpuffer deaktivieren" : "Tiefenpuffer aktivieren");
  }
}

TEST_F(ViewCommandsTest, DepthToggleAfterATransparencyKeepsOpacity) {
  // Level 5 gives opacity 0.5 and depth test off; the toggle afterwards flips only DepthTestOn.
  SetTransparencyLevel(5);
  EXPECT_EQ(ToggleDepthTestFlag(), "Tiefenpuffer deaktivieren");
  EXPECT_TRUE(DepthTestOn);
  EXPECT_EQ(Opacity, 0.5);
  EXPECT_EQ(ToggleDepthTestFlag(), "Tiefenpuffer aktivieren");
  EXPECT_FALSE(DepthTestOn);
  EXPECT_EQ(Opacity, 0.5);
}

TEST_F(ViewCommandsTest, DepthToggleFromStartNamesWhatItDoesNext) {
  ASSERT_TRUE(DepthTestOn);
  EXPECT_EQ(ToggleDepthTestFlag(), "Tiefenpuffer aktivieren");
  EXPECT_FALSE(DepthTestOn);
  EXPECT_EQ(ToggleDepthTestFlag(), "Tiefenpuffer deaktivieren");
  EXPECT_TRUE(DepthTestOn);
}

TEST_F(ViewCommandsTest, AxesToggleTwiceRestoresCaptionAndState) {
  EXPECT_EQ(ToggleAxesCommand(), "Achsen verbergen");
  EXPECT_TRUE(AxesVisible);
  // exchange both checks and clears the request, so the second toggle has to ask for a frame on
  // its own.
  EXPECT_TRUE(NeedsRedraw.exchange(false));
  EXPECT_EQ(ToggleAxesCommand(), "Achsen zeigen");
  EXPECT_FALSE(AxesVisible);
  EXPECT_TRUE(NeedsRedraw.load());
}

TEST_F(ViewCommandsTest, SplitColorTakesTheLowThreeBytes) {
  struct Case {
    int32_t value;
    uint8_t r, g, b;
  };
  // Red is the low byte: 0xFF7F99 gives red 0x99 = 153, green 0x7F = 127 and blue 0xFF = 255. The
  // top byte of 0x7F123456 is dropped.
  const Case cases[] = {
      {0xFF7F99, 153, 127, 255},      {0xCCCCCC, 204, 204, 204}, {0x000000, 0, 0, 0},
      {0x7F123456, 0x56, 0x34, 0x12}, {-1, 255, 255, 255},
  };
  for (const Case& c : cases) {
    // The outputs start at 1 so that any channel the function fails to write shows up as a
    // mismatch.
    uint8_t r = 1, g = 1, b = 1;
    SplitColor(c.value, r, g, b);
    SCOPED_TRACE(HexValue(c.value));
    EXPECT_EQ(int{r}, int{c.r}) << "red";
    EXPECT_EQ(int{g}, int{c.g}) << "green";
    EXPECT_EQ(int{b}, int{c.b}) << "blue";
  }
}

TEST_F(ViewCommandsTest, DialogColoursAndColourValuesRoundTripEveryByte) {
  for (int v = 0; v < 256; ++v) {
    // Red runs through every byte, green through every byte reversed, and blue through 7v mod 256.
    // Channels out of range are clamped and 0.5 rounds to 128, as the last check shows.
    const int32_t value = v | ((255 - v) << 8) | (((v * 7) & 255) << 16);
    EXPECT_EQ(HexValue(ColorToValue(ValueToColor(value))), HexValue(value));
  }
  EXPECT_EQ(ColorToValue(TColor{-0.5, 1.5, 0.5}), 0x00FF00 | (128 << 16));
}

TEST_F(ViewCommandsTest, DrawColourIsPresetOnEveryCallAndRecoloursKeepingAlpha) {
  AddColouredPolygons();
  auto& fake = dialogs.Fake;
  fake.ColorAnswers.push_back(TColor{0.0, 1.0, 0.0});
  // The second dialog is simply confirmed with the start colour unchanged.
  fake.ColorAnswers.push_back(ValueToColor(0xFF7F99));  // confirmed unchanged
  DrawColorCommand();
  EXPECT_EQ(Polygons[0].G, 1.0);
  DrawColorCommand();

  ASSERT_EQ(fake.ColorRequests.size(), 2u);
  for (const auto& [title, preset] : fake.ColorRequests) {
    EXPECT_EQ(title, "Farbe auswählen");
    // Both requests carry 0xFF7F99 even though the first answer set green, so the preset does not
    // follow the last choice.
    EXPECT_EQ(ColorToValue(preset), 0xFF7F99);
    EXPECT_EQ(preset.R, 0.6);
    EXPECT_EQ(preset.B, 1.0);
  }
  EXPECT_EQ(DrawColor.R, 0.6);
  EXPECT_EQ(DrawColor.G, 127 / 255.0);
  // The stored green comes from the answer's byte 0x7F, so it is 127/255, not the start value 0.5.
  EXPECT_NE(DrawColor.G, 0.5);
  EXPECT_EQ(DrawColor.B, 1.0);
  // Recolouring changes only R, G and B; each polygon keeps its own alpha.
  const double alpha[] = {0.25, 1.0};
  for (size_t i = 0; i < Polygons.size(); ++i) {
    EXPECT_EQ(Polygons[i].R, DrawColor.R);
    EXPECT_EQ(Polygons[i].G, DrawColor.G);
    EXPECT_EQ(Polygons[i].B, DrawColor.B);
    EXPECT_EQ(Polygons[i].Alpha, alpha[i]);
  }
  EXPECT_TRUE(NeedsRedraw.load());
  EXPECT_FALSE(RecolourPending());
}

TEST_F(ViewCommandsTest, CancelledColourDialogsChangeNothingAndAskForNoFrame) {
  AddColouredPolygons();
  const TPolygonList before = Polygons;
  DrawColorCommand();  // the fake answers nothing: cancelled
  // A cancelled background dialog returns no value. It is still logged, which makes two requests
  // in all.
  EXPECT_FALSE(ChooseBackgroundColor().has_value());
  EXPECT_EQ(dialogs.Fake.ColorRequests.size(), 2u);
  EXPECT_EQ(DrawColor.R, 0.6);
  EXPECT_EQ(DrawColor.G, 0.5);
  EXPECT_EQ(DrawColor.B, 1.0);
  EXPECT_EQ(BackgroundColor.R, 0.8);
  for (size_t i = 0; i < Polygons.size(); ++i) {
    EXPECT_EQ(Polygons[i].R, before[i].R);
    EXPECT_EQ(Polygons[i].G, before[i].G);
  }
  EXPECT_FALSE(NeedsRedraw.load());
  EXPECT_FALSE(RecolourPending());
}

TEST_F(ViewCommandsTest, DrawColourDuringAComputationWaitsForIdleOnTheTick) {
  AddColouredPolygons();
  // A false Idle stands for a computation that is running.
  Idle.store(false);
  // A colour chosen again while the first waits replaces it.
  dialogs.Fake.ColorAnswers.push_back(ValueToColor(0x00FF00));
  dialogs.Fake.ColorAnswers.push_back(ValueToColor(0x336699));
  DrawColorCommand();
  DrawColorCommand();
  // The running work reads DrawColor when it makes its polygons.
  EXPECT_EQ(DrawColor.R, kStartDrawColor.R) << "DrawColor belongs to the running work";
  EXPECT_EQ(DrawColor.B, kStartDrawColor.B);
  EXPECT_EQ(Polygons[0].R, 0.1) << "the polygons belong to the running work";
  EXPECT_TRUE(RecolourPending());

  NeedsRedraw.store(false);
  // This tick comes while the work is still running, so nothing is applied and no frame is asked
  // for.
  RunWaitingWork();
  EXPECT_EQ(Polygons[1].R, 0.9) << "still running";
  EXPECT_TRUE(RecolourPending());
  EXPECT_FALSE(NeedsRedraw.load());

  // The work ends with new polygons of its own.
  Polygons.resize(1);
  Polygons[0].Alpha = 0.5;
  Idle.store(true);
  RunWaitingWork();
  EXPECT_FALSE(RecolourPending());
  EXPECT_EQ(DrawColor.R, 0x99 / 255.0);
  EXPECT_EQ(DrawColor.B, 0x33 / 255.0);
  // 0x336699 splits into red 0x99, green 0x66 and blue 0x33. The colour is applied to whatever
  // polygons exist when the tick finds the program idle.
  EXPECT_EQ(Polygons[0].R, 0x99 / 255.0);
  EXPECT_EQ(Polygons[0].G, 0x66 / 255.0);
  EXPECT_EQ(Polygons[0].B, 0x33 / 255.0);
  EXPECT_EQ(Polygons[0].Alpha, 0.5);
  EXPECT_TRUE(Idle.load()) << "the surface taken for the recolour is given back";
  EXPECT_TRUE(NeedsRedraw.exchange(false));

  // Once applied, later ticks leave polygons alone.
  Polygons[0].R = 0.0;
  RunWaitingWork();
  EXPECT_EQ(Polygons[0].R, 0.0);
  EXPECT_FALSE(NeedsRedraw.load());
}

TEST_F(ViewCommandsTest, ResetForgetsAWaitingRecolour) {
  AddColouredPolygons();
  Idle.store(false);
  dialogs.Fake.ColorAnswers.push_back(ValueToColor(0x336699));
  DrawColorCommand();
  ASSERT_TRUE(RecolourPending());

  // ClearWaitingWork is what the reset path uses to drop the waiting colour.
  ClearWaitingWork();
  EXPECT_FALSE(RecolourPending());
  // A tick after the work has ended finds nothing to give the polygons.
  Idle.store(true);
  NeedsRedraw.store(false);
  RunWaitingWork();
  EXPECT_EQ(Polygons[0].R, 0.1);
  EXPECT_EQ(Polygons[1].R, 0.9);
  EXPECT_FALSE(NeedsRedraw.load());
}

TEST_F(ViewCommandsTest, BackgroundColourIsPresetAndStoredInDoublePrecision) {
  auto& fake = dialogs.Fake;
  fake.ColorAnswers.push_back(ValueToColor(0x0080FF));
  fake.ColorAnswers.push_back(ValueToColor(0xCCCCCC));
  // 0x0080FF splits into red 0xFF, green 0x80 and blue 0x00. The command returns the packed value
  // and leaves the frame request to the caller.
  const std::optional<int32_t> first = ChooseBackgroundColor();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, 0x0080FF);
  EXPECT_EQ(BackgroundColor.R, 1.0);
  EXPECT_EQ(BackgroundColor.G, 128 / 255.0);
  EXPECT_EQ(BackgroundColor.B, 0.0);
  EXPECT_FALSE(NeedsRedraw.load()) << "the GL part asks for the frame after the clear colour";

  ASSERT_TRUE(ChooseBackgroundColor().has_value());
  EXPECT_EQ(BackgroundColor.R, 0.8);
  ASSERT_EQ(fake.ColorRequests.size(), 2u);
  for (const auto& [title, preset] : fake.ColorRequests) {
    EXPECT_EQ(title, "Farbe auswählen");
    // Both presets are 0xCCCCCC, the start background colour, even though the first answer changed
    // it.
    EXPECT_EQ(ColorToValue(preset), 0xCCCCCC);
    EXPECT_EQ(preset.G, 0.8);
  }
}

}  // namespace
