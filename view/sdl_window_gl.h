#pragma once
/// The SDL drawing window "Zeichenfläche": opening it, the single way out
/// of the program, its event queue and the 40 ms frame tick.

#include <cstdint>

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

/// Prints the farewell lines, closes SDL and ends the process with exit
/// code 0, also while a worker computes. Safe before any window exists.
[[noreturn]] void ShutdownSDL();

/// Handles the events that wait in the drawing window's queue (those that
/// come meanwhile wait for the next tick): drags turn the surface (each run of motion events is one drag step to
/// its last position), exposure requests a frame, closing the window ends
/// the program.
void ProcessSDLEvents();

/// The drawing part of the main window's 40 ms timer tick: draws a frame if
/// one was requested, then drains the drawing window's events.
void FrameTick();
