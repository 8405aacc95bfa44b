#pragma once
/// Mouse drags in the drawing window: the drag state, the integer angle
/// arithmetic of one drag step, the step itself (turn the scene, rebuild the
/// ordering tree) and the merging of the motion events that one step
/// handles. No SDL or OpenGL: the window hands in its events and the turn
/// matrix, so all of it is testable headless.

#include "geometry/types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

/// The drag's mouse state, one for the drawing window.
struct TDragState {
  /// A mouse button has been pressed in the drawing window and not released.
  bool MouseDown = false;
  /// Window position of the last processed button press or drag step.
  int32_t LastMouseX = 0;
  int32_t LastMouseY = 0;
  /// A failed step left the turned polygons without any order (not even
  /// the depth order fitted), so nothing of them is drawn until they get one.
  bool OrderOwed = false;
};

/// The drawing window's drag state.
extern TDragState DragState;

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
std::optional<TDragAngles> TakeDragStep(int32_t x, int32_t y, bool idle, int32_t width,
                                        int32_t height);
/// Puts the drag state back to its start values.
void ResetDragState();

/// The modelview matrix of a turn by the step's angles, as the window's
/// OpenGL makes it: Rx(AngleX) * Ry(AngleY); nothing when OpenGL gave none
/// (a context that no longer answers).
using TDragTurn = std::function<std::optional<TMatrix>(const TDragAngles&)>;

/// One drag step to window position (X, Y) in a ScreenWidth x ScreenHeight
/// window: when a button is held, takes the surface as every change does
/// (TakeSurfaceForChange: the saves that waited write the surface before
/// the turn, even when the work they waited for ended after the frame
/// tick's jobs and before this step), turns the scene by Turn of the
/// step's angles, rebuilds the ordering tree and gives the surface back with
/// a frame. When the surface belongs to other work, or Turn gives no matrix,
/// the motion is dropped and the last position stays. Out of memory ends the step with what fits
/// (the turned polygons in depth order, or none drawn), Idle given back and the out-of-memory
/// dialog; the next step builds the whole tree again. True when the scene was turned.
bool RunDragStep(int32_t x, int32_t y, const TDragTurn& turn);

/// The frame tick's retry after a drag step left the surface without any
/// order: once there is room for it, while Idle is set, builds the depth
/// order of the turned polygons (a frame follows), so that the picture
/// comes back without another drag. False while nothing is owed, there is
/// no room yet, or the surface belongs to other work. The whole tree waits
/// for the next drag step. Main thread only.
bool OrderOwedSurface();

/// One event of the drawing window as its event loop sees it.
struct TWindowEvent {
  enum class TKind {
    ButtonDown,  // any button, at (X, Y)
    ButtonUp,    // any button
    Motion,      // the pointer moved to (X, Y)
    Expose,      // the window must be drawn again
    Quit,        // the window was closed
    Ignored,     // keys, activation, resize, ...: nothing is done
  };
  TKind Kind = TKind::Ignored;
  int32_t X = 0;
  int32_t Y = 0;

  bool operator==(const TWindowEvent&) const = default;
};

/// The events as the loop acts on them: every run of motions that no
/// button, expose or quit event interrupts becomes one motion to the run's
/// last position (one drag step over the summed motion), and the ignored
/// events are left out. The order of everything else stays.
std::vector<TWindowEvent> MergeMotions(const std::vector<TWindowEvent>& events);
