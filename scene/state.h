#pragma once
/// The program-wide state. The main thread and the worker co-operate only
/// through Idle and NeedsRedraw: while Idle is false, Terms, Polygons and
/// PolygonTree belong to whoever cleared it.

#include "exact/bvector.h"
#include "geometry/types.h"

#include <atomic>
#include <string>

/// Polynomial text as typed or generated; stored in the surface file.
extern std::string CurrentPolynomial;
/// Terms of the polynomial to compute; empty whenever Idle is true.
extern TBVectorList Terms;
/// The surface on show, in view coordinates.
extern TPolygonList Polygons;
/// The ordering tree over Polygons (indices into it).
extern TPolygonTree PolygonTree;

/// True when no computation, load, drag step or export owns the polygons.
/// Taken only through TryTakeIdle and given back only through GiveIdle.
extern std::atomic<bool> Idle;
/// A frame is wanted; the frame tick takes and clears it.
extern std::atomic<bool> NeedsRedraw;

// The memory order of the hand-over, argued once. Only the main thread
// clears Idle; a worker only sets it, at its end, after its last write to
// Polygons and PolygonTree. TryTakeIdle tests and clears in one step with
// acquire ordering: it pairs with that release store, so whoever takes the
// surface sees the polygons and the tree as the worker left them. Clearing
// needs no release: nothing reads the surface after seeing Idle false, and a
// worker started after the take gets Terms through its thread's start, which
// orders by itself. GiveIdle stores with release ordering, on both threads:
// the frame tick and the next taker read Idle with acquire ordering and so
// see every write of the work that gave it back.

/// Takes the surface for the caller: clears Idle when it is set. False when
/// a computation, load, drag step or export holds it. Main thread only.
inline bool TryTakeIdle() {
  bool expected = true;
  return Idle.compare_exchange_strong(expected, false, std::memory_order_acquire,
                                      std::memory_order_relaxed);
}
/// Gives the surface back after the caller's last write to it.
inline void GiveIdle() { Idle.store(true, std::memory_order_release); }

/// Images of the x, y and z axes under the accumulated rotation.
extern TVertex ViewRotation[3];

/// Half-widths of the drawing box.
extern int32_t MaxX, MaxY, MaxZ;
/// Colour given to new polygons.
extern TColor DrawColor;
/// Background (clear) colour of the drawing window.
extern TColor BackgroundColor;

/// z translation of the scene.
extern double Zoom;
/// Global alpha factor, 1.0 down to 0.1.
extern double Opacity;
/// Far clipping distance; only the fit command raises it.
extern int32_t FarPlane;
/// Drawing window size.
extern int32_t ScreenWidth, ScreenHeight;
/// Axes drawn by the frame tick and the PNG export.
extern bool AxesVisible;
/// Mirrors whether GL_DEPTH_TEST is enabled.
extern bool DepthTestOn;
/// Enlargement factor of the PNG export, 1 to 100.
extern int32_t PNGScale;
/// False only while start-up loads the command-line file.
extern bool ShowOpenDialog;

/// The start values of the program-wide state: start-up and the tests'
/// reset both take them from here.
inline constexpr const char* kStartPolynomial = "max{0,x,y,z}";
inline constexpr int32_t kStartBoxHalfWidth = 40;
inline constexpr TColor kStartDrawColor{0.6, 0.5, 1.0};
inline constexpr TColor kStartBackgroundColor{0.8, 0.8, 0.8};
inline constexpr double kStartZoom = -150;
inline constexpr int32_t kStartFarPlane = 10000;
inline constexpr int32_t kStartScreenWidth = 900;
inline constexpr int32_t kStartScreenHeight = 650;
inline constexpr TVertex kStartRotation[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
inline constexpr double kStartOpacity = 1.0;
inline constexpr bool kStartAxesVisible = false;
inline constexpr bool kStartDepthTestOn = true;
inline constexpr int32_t kStartPNGScale = 1;

/// Asks the frame tick for a frame (release store of NeedsRedraw).
inline void RequestFrame() { NeedsRedraw.store(true, std::memory_order_release); }

/// The end of every piece of work that held the surface: Idle back, then a
/// frame, in this order, so that a tick that sees the request also finds
/// Idle set and draws the result.
inline void GiveSurfaceBack() {
  GiveIdle();
  RequestFrame();
}

/// Releases the surface on show: frees PolygonTree, then empties Polygons
/// and gives their memory back. Allocates nothing, so it also serves right
/// after running out of memory. Only for whoever holds Idle false, or while
/// no worker runs.
void ReleaseSurface();

/// Sets ViewRotation back to the unit vectors of x, y and z (kStartRotation).
void ResetRotation();

/// Puts every variable declared in this header back to its start value:
/// the polynomial text, Terms, Polygons and PolygonTree emptied, Idle true,
/// NeedsRedraw false, the rotation, drawing box, colours, Zoom, Opacity,
/// FarPlane, window size, axes, depth test, PNG factor and ShowOpenDialog,
/// and drops the work that waits for the surface (ClearWaitingWork).
/// Not the state that modules keep beside their owners: ResetViewState
/// (view/view_state.h) and ResetProgramState (commands/program_state.h) add
/// that. For tests, only while no worker runs.
void ResetSceneState();
