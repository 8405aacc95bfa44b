#pragma once
/// How a command takes the surface. A command that changes the surface
/// (a computation, a load) first lets the saves that wait for Idle write it
/// as it is, then holds Idle until it ends; an export only reads it.

#include "scene/surface_hold.h"

#include <optional>

/// For a command that changes the surface: runs the saves that waited for
/// Idle (RunPendingSaves), then takes Idle. Empty when other work holds the
/// surface (also when it took it during a save's error dialog): then
/// nothing may change. The hold gives Idle back and asks for a frame.
std::optional<TSurfaceHold> TakeSurfaceForChange();

/// For an export that reads the surface: takes Idle without running the
/// waiting saves. An export is itself run by the save dispatch, after the
/// saves chosen before it, so nothing that waits must come first.
std::optional<TSurfaceHold> TakeSurfaceForExport();

/// Makes every drag step take the surface as a change does (its hook runs
/// the waiting saves): a computation that ends after the frame tick's jobs
/// but before its drag steps would otherwise leave its saves to write the
/// turned surface. Called at start-up, and after a reset of the drag
/// state; main thread only.
void WritePendingSavesBeforeDragSteps();
