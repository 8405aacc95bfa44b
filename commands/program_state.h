#pragma once
/// One reset for all program-wide state: what view/ and the layers below
/// read (ResetViewState: the scene's globals with the work that waits for
/// the surface, the ordering tree's memory and builder, the drag) and what
/// commands/ keeps (a failed computation). A new piece of module state gets
/// its reset called from its layer's reset.

/// Puts every piece of program-wide state back to its start values, so that
/// what runs after it sees what a fresh start sees. Only while Idle is true
/// (no worker runs); main thread only.
void ResetProgramState();
