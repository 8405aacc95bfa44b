#pragma once
/// The SDL drawing window "Zeichenfläche": opening it, the single way out
/// of the program, its event queue and the drawing of one frame.

#include <cstdint>
#include <string>

struct SDL_Surface;

/// The SDL display surface of the drawing window; null until it is opened.
extern SDL_Surface* ScreenSurface;

/// Puts the SDL hints the drawing window needs into the environment, where
/// SDL reads them at SDL_Init; a value the user set stays. Called first in
/// main, while the process has only one thread (setenv is not thread-safe).
void SetSDLHints();

/// Opens the drawing window with its OpenGL context, ScreenWidth x
/// ScreenHeight; Samples > 1 asks for multisampling (and falls back to a
/// window without it). Every failure prints its line and ends the process.
void InitSDL(int32_t samples);

/// The whole drawing set-up of start-up: opens the drawing window (InitSDL),
/// sets the fixed OpenGL state and makes the quadric of the axis arrowheads.
/// Returns OpenGL's version text (empty when it gives none), for the
/// start-up's version check.
std::string InitDrawing(int32_t samples);

/// Deletes the quadric of the axis arrowheads (the main window's destroy).
void ShutdownDrawing();

/// Ends the process: prints the farewell lines, closes SDL and exits with
/// code 0 at once, also while a worker computes (no static destructor or
/// atexit handler runs). Never returns. Safe before any window exists.
[[noreturn]] void ShutdownSDL();

/// Handles the events that wait in the drawing window's queue (those that
/// come meanwhile wait for the next tick): drags turn the surface (each run
/// of motion events is one drag step to its last position), exposure
/// requests a frame, closing the window ends the program.
void ProcessSDLEvents();

/// Draws a frame when one was asked for: takes and clears NeedsRedraw first
/// (a request raised meanwhile survives for the next tick), then clears the
/// picture, draws the surface while Idle is true and the tree not empty,
/// the axes when shown, and swaps. Nothing before the window exists. When
/// OpenGL no longer answers and no new context can be made, the request is
/// kept for the next tick; a walk of the tree short of memory draws the
/// polygons in list order instead. Either says so in the out-of-memory
/// dialog, once until the tree is drawn again.
void DrawFrame();
