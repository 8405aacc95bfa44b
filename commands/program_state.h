#pragma once
/// One reset for all program-wide state: the scene's globals and the state
/// that each module keeps beside its owner (the ordering tree's memory of
/// its last build, the drag, a waiting recolour, waiting saves, a failed
/// computation). A new piece of module state gets its reset called here.

/// Puts every piece of program-wide state back to its start values, so that
/// what runs after it sees what a fresh start sees. Only while Idle is true
/// (no worker runs); main thread only.
void ResetProgramState();
