#pragma once
/// One reset for everything that view/ and the layers below it read.

/// Puts back to its start values every piece of state that view/ and the
/// layers below read: the scene's globals and the work that waits for the
/// surface (ResetSceneState), the ordering tree's memory of its last build
/// and its builder's room, and the drag state. ResetProgramState adds what
/// commands/ keeps. For view tests and the program-wide reset; only while
/// Idle is true (no worker runs); main thread only.
void ResetViewState();
