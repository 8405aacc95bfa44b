#pragma once
/// Running out of memory on the main thread. Every job there (a command, a
/// drag step, a frame) catches std::bad_alloc at its own edge, lets go of
/// what it held and says so with one dialog; the program then goes on with
/// what it still has. No exception may leave a GTK signal handler or timer:
/// GLib would end the process and the surface on show would be lost.

#include <cstddef>
#include <functional>

/// Text of the error dialog after main-thread work ran out of memory.
inline constexpr const char* OutOfMemoryText = "Der Speicher reicht nicht aus.";

/// Shows the out-of-memory dialog, at once or through the poster the
/// program installed. While one is due or showing, work that runs short as
/// well shows none: the user has one to close. Never throws. Main thread
/// only.
void ShowOutOfMemoryError();

/// Hands the showing of the dialog to Post, which runs the function it is
/// given later from the main loop (the program: when the loop is idle, so
/// that a failure inside the frame tick does not hold the tick, and with it
/// the drawing window, for as long as the dialog is open). Empty: the
/// dialog shows at once.
void SetOutOfMemoryDialogPoster(std::function<void(std::function<void()>)> post);

/// Whether Bytes of address space can be had now in one piece (a mapping
/// that is made and given back at once, reserving no memory): the test
/// before work that is retried once memory is back, so that a retry does
/// not take the last room from GTK's and GLib's own allocations.
bool AddressSpaceRoom(std::size_t bytes);

/// Runs Job; when it runs out of memory, shows the out-of-memory dialog.
/// Any other exception is written as one line to stderr. Nothing passes
/// out: the edge of each GTK handler and of each stage of the frame tick.
void RunCatchingFailures(const std::function<void()>& job);
