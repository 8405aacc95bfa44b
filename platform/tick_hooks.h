#pragma once
/// Work that waits for the main thread's next frame tick: a dialog about a
/// failed computation, a save or recolour that waits for Idle. Subsystems
/// register what they need; the frame tick runs every hook once per tick.

#include <functional>

/// Registers Hook to run on the main thread at every frame tick.
void AddTickHook(std::function<void()> hook);
/// Runs every registered hook in registration order (main thread only).
void RunTickHooks();
/// Removes every hook (for tests).
void ClearTickHooks();
