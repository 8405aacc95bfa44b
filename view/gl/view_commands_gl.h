#pragma once
/// The view commands that also change OpenGL state: the fit command with its
/// new projection, the transparency levels and the depth-buffer toggle with
/// the depth test, and the background colour with the clear colour. Each
/// does its headless part (view/view_commands.h), then the OpenGL calls, then
/// asks for a frame. Main thread, with the drawing window's context current.

#include <string>

/// "Einpassen": fits the drawing box; sets the projection again when the
/// far plane grew.
void FitCommand();

/// "Transparenz=0.<level>" (level 0 to 9): Opacity and depth test. Returns
/// the new caption of the depth-buffer entry.
std::string TransparencyCommand(int level);

/// The depth-buffer entry: switches the depth test. Returns the entry's new
/// caption.
std::string ToggleDepthTestCommand();

/// "Hintergrundfarbe wählen": the colour dialog, then the clear colour and
/// BackgroundColor. A cancelled dialog changes nothing and asks for no frame.
void BackgroundColorCommand();

/// Sets in a new context what the view commands chose: the depth test and
/// the clear colour (InitGLState sets the rest).
void ApplyViewGLState();
