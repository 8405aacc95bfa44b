#pragma once
/// One reset for all program-wide state: what view/ and the layers below
/// read (ResetViewState: the scene's globals, the ordering tree's memory of
/// its last build, the drag with its hook, a waiting recolour) and what
/// commands/ keeps (waiting saves, a failed computation). A new piece of
/// module state gets its reset called from its layer's reset.

/// Puts every piece of program-wide state back to its start values, so that
/// what runs after it sees what a fresh start sees (before the main window
/// is made: no drag hook either). Only while Idle is true (no worker runs);
/// main thread only.
void ResetProgramState();
