#pragma once
/// The view commands of the menus "Zoomen", "Transparenz" and "Extras":
/// they change how the surface is shown without recomputing it and then ask
/// for a frame. This is the headless part (program-wide state, captions,
/// colour dialogs through platform/dialogs.h); view/gl/view_commands_gl.h adds
/// the OpenGL calls. Main thread only.

#include "geometry/types.h"

#include <cstdint>
#include <optional>
#include <string>

/// Title of the colour dialog of both colour commands.
inline constexpr const char* kColorDialogTitle = "Farbe auswählen";
/// Colour values (red in the lowest byte) the colour dialogs start from.
inline constexpr int32_t kDrawColorPreset = 0xFF7F99;        // 153, 127, 255
inline constexpr int32_t kBackgroundColorPreset = 0xCCCCCC;  // 204, 204, 204

/// Captions of the axes entry: what choosing it does next.
inline constexpr const char* kShowAxesCaption = "Achsen zeigen";
inline constexpr const char* kHideAxesCaption = "Achsen verbergen";
/// Captions of the depth-buffer entry: what choosing it does next.
inline constexpr const char* kDisableDepthCaption = "Tiefenpuffer deaktivieren";
inline constexpr const char* kEnableDepthCaption = "Tiefenpuffer aktivieren";

/// Number of entries of the menu "Transparenz" (levels 0.0 to 0.9).
inline constexpr int kTransparencyLevels = 10;

/// Adds step to Zoom (no bound) and asks for a frame.
void ZoomCommand(double step);

/// What "Einpassen" changes before OpenGL: Zoom := -3.75 times the largest
/// half-width of the drawing box; FarPlane := 10 * MaxZ when that is larger
/// (never lowered). True when FarPlane grew, so the projection must be set
/// again. Asks for no frame (the caller does, after the projection).
bool FitZoomAndFarPlane();

/// What a "Transparenz=0.<level>" entry (level 0 to 9) changes before
/// OpenGL: sets Opacity to 1 - level/10 and DepthTestOn (on only for level
/// 0). Returns the matching caption of the depth-buffer entry. Asks for no
/// frame.
std::string SetTransparencyLevel(int level);

/// What the depth-buffer entry changes before OpenGL: flips DepthTestOn and
/// returns the entry's new caption. Opacity is left alone. Asks for no frame.
std::string ToggleDepthTestFlag();

/// The axes entry: flips AxesVisible, asks for a frame and returns the
/// entry's new caption.
std::string ToggleAxesCommand();

/// One colour value of the colour dialog (red in the lowest byte, then
/// green, then blue) split into its three bytes.
void SplitColor(int32_t value, uint8_t& red, uint8_t& green, uint8_t& blue);

/// The colour value of a dialog colour (components in [0, 1], each rounded
/// to the nearest byte).
int32_t ColorToValue(const TColor& color);
/// The dialog colour of a colour value (each byte / 255).
TColor ValueToColor(int32_t value);

/// "Zeichenfarbe wählen": shows the colour dialog preset to (153, 127, 255).
/// Cancelled: nothing changes, no frame. Otherwise it takes the surface as
/// every change does (TakeSurfaceForChange, the waiting saves first) and
/// sets DrawColor := the bytes / 255 and every polygon's colour to it
/// (alpha kept); while other work holds the surface, both wait for the
/// frame tick after its end (a change that waits, scene/surface_hold.h; a
/// colour chosen again meanwhile replaces it). Then a frame is requested.
void DrawColorCommand();

/// True while a chosen drawing colour waits for Idle.
bool RecolourPending();

/// Gives every polygon of Polygons the colour C, keeping its alpha.
void RecolourPolygons(const TColor& c);

/// What "Hintergrundfarbe wählen" does before OpenGL: shows the colour
/// dialog preset to (204, 204, 204). Cancelled: nothing. Otherwise sets
/// BackgroundColor := the bytes / 255 and returns the chosen bytes as a
/// colour value, for the OpenGL clear colour. Asks for no frame.
std::optional<int32_t> ChooseBackgroundColor();
