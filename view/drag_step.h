#pragma once
/// Mouse-drag state of the drawing window and the integer angle arithmetic
/// of one drag step. Pure: no SDL or OpenGL, so it is testable headless.

#include <cstdint>
#include <optional>

/// A mouse button has been pressed in the drawing window and not released.
extern bool MouseDown;
/// Window position of the last processed button press or drag step.
extern int32_t LastMouseX, LastMouseY;

/// Degrees that a drag of Delta pixels turns in a window Size pixels long:
/// (Delta * 180) in 32-bit integers, then divided in double precision.
double DragAngle(int32_t delta, int32_t size);

/// The two angles of one drag step: AngleX about the horizontal axis (from
/// the vertical motion), AngleY about the vertical axis (horizontal motion).
struct TDragAngles {
  double AngleX = 0;
  double AngleY = 0;
};

/// A button went down at (X, Y): remembers the position and starts a drag.
void PressMouseButton(int32_t x, int32_t y);
/// Any button went up: the drag ends.
void ReleaseMouseButton();
/// A motion to (X, Y). When a button is held and the scene is idle, returns
/// the angles from the last position in a Width x Height window and moves
/// the last position to (X, Y); otherwise changes nothing.
std::optional<TDragAngles> TakeDragStep(int32_t x, int32_t y, bool idle,
                                        int32_t width, int32_t height);
/// Puts the drag state back to its start values (for tests).
void ResetDragState();
