#pragma once
/// Running out of memory on the main thread. Every job there (a command, a
/// drag step, a frame) catches std::bad_alloc at its own edge, lets go of
/// what it held and says so with one dialog; the program then goes on with
/// what it still has. No exception may leave a GTK signal handler or timer:
/// GLib would end the process and the surface on show would be lost.

#include <functional>

/// Text of the error dialog after main-thread work ran out of memory.
inline constexpr const char* OutOfMemoryText = "Der Speicher reicht nicht aus.";

/// Shows the out-of-memory dialog. While one is showing, work that runs in
/// its main loop and runs short as well shows none: the user has one to
/// close. Never throws. Main thread only.
void ShowOutOfMemoryError();

/// Runs Job; when it runs out of memory, shows the out-of-memory dialog.
/// Any other exception is written as one line to stderr. Nothing passes
/// out: the edge of each GTK handler and of each stage of the frame tick.
void RunCatchingFailures(const std::function<void()>& job);
