#include "view/view_commands.h"

#include "platform/dialogs.h"
#include "scene/state.h"
#include "scene/surface_hold.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Zoom per unit of the largest half-width: fits the box (40, 40, 40) at -150.
constexpr double kFitFactor = -3.75;
/// Far plane per unit of MaxZ.
constexpr int64_t kFarPlanePerMaxZ = 10;

/// Opacity of each transparency level, as the menu lists them.
constexpr double kOpacityOfLevel[kTransparencyLevels] = {1.0, 0.9, 0.8, 0.7, 0.6,
                                                         0.5, 0.4, 0.3, 0.2, 0.1};

/// The key the drawing colour waits under while other work holds the
/// surface: a colour chosen again replaces the one that waits.
constexpr const char* kRecolourKey = "Zeichenfarbe";

/// Gives the drawing colour and every polygon Colour; the caller holds the
/// surface (the running work reads DrawColor when it makes its polygons).
void SetDrawColor(const TColor& colour) {
  DrawColor = colour;
  RecolourPolygons(colour);
}

/// The colour of bytes r, g, b, each divided by 255 in double precision.
TColor ColorOfBytes(uint8_t r, uint8_t g, uint8_t b) {
  return TColor{r / 255.0, g / 255.0, b / 255.0};
}

/// Shows the colour dialog preset to Preset; the chosen colour value or nothing.
std::optional<int32_t> RunColorDialog(int32_t preset) {
  const std::optional<TColor> chosen =
      Dialogs().RunColorDialog(kColorDialogTitle, ValueToColor(preset));
  if (!chosen) return std::nullopt;
  return ColorToValue(*chosen);
}

}  // namespace

void ZoomCommand(double step) {
  Zoom = Zoom + step;
  RequestFrame();
}

bool FitZoomAndFarPlane() {
  Zoom = kFitFactor * MaxX;
  if (kFitFactor * MaxY < Zoom) Zoom = kFitFactor * MaxY;
  if (kFitFactor * MaxZ < Zoom) Zoom = kFitFactor * MaxZ;
  // Wide enough not to overflow for any box; a far plane beyond the 32-bit
  // range is held at its largest value.
  const int64_t wanted =
      std::min<int64_t>(kFarPlanePerMaxZ * MaxZ, std::numeric_limits<int32_t>::max());
  if (wanted > FarPlane) {
    FarPlane = static_cast<int32_t>(wanted);
    return true;
  }
  return false;
}

std::string SetTransparencyLevel(int level) {
  level = std::clamp(level, 0, kTransparencyLevels - 1);
  Opacity = kOpacityOfLevel[level];
  DepthTestOn = level == 0;
  return DepthTestOn ? kDisableDepthCaption : kEnableDepthCaption;
}

std::string ToggleDepthTestFlag() {
  const std::string caption = DepthTestOn ? kEnableDepthCaption : kDisableDepthCaption;
  DepthTestOn = !DepthTestOn;
  return caption;
}

std::string ToggleAxesCommand() {
  const std::string caption = AxesVisible ? kShowAxesCaption : kHideAxesCaption;
  AxesVisible = !AxesVisible;
  RequestFrame();
  return caption;
}

void SplitColor(int32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) {
  red = static_cast<uint8_t>(value & 255);
  green = static_cast<uint8_t>((value >> 8) & 255);
  blue = static_cast<uint8_t>((value >> 16) & 255);
}

int32_t ColorToValue(const TColor& color) {
  const auto byte = [](double c) -> int32_t {
    if (!(c > 0)) return 0;  // also NaN
    if (c >= 1) return 255;
    return static_cast<int32_t>(std::lround(c * 255.0));
  };
  return byte(color.R) | (byte(color.G) << 8) | (byte(color.B) << 16);
}

TColor ValueToColor(int32_t value) {
  uint8_t r, g, b;
  SplitColor(value, r, g, b);
  return ColorOfBytes(r, g, b);
}

void RecolourPolygons(const TColor& c) {
  for (TPolygon& p : Polygons) {
    p.R = c.R;
    p.G = c.G;
    p.B = c.B;
  }
}

void DrawColorCommand() {
  const std::optional<int32_t> value = RunColorDialog(kDrawColorPreset);
  if (!value) return;
  uint8_t r, g, b;
  SplitColor(*value, r, g, b);
  const TColor colour = ColorOfBytes(r, g, b);
  if (const std::optional<TSurfaceHold> surface = TakeSurfaceForChange()) {
    SetDrawColor(colour);
  } else {
    // DrawColor and the polygons belong to the running work; the frame
    // tick gives them the colour once it has ended.
    WaitToChange(kRecolourKey, [colour] { SetDrawColor(colour); });
  }
  RequestFrame();
}

bool RecolourPending() { return ChangeWaiting(kRecolourKey); }

std::optional<int32_t> ChooseBackgroundColor() {
  const std::optional<int32_t> value = RunColorDialog(kBackgroundColorPreset);
  if (!value) return std::nullopt;
  uint8_t r, g, b;
  SplitColor(*value, r, g, b);
  BackgroundColor = ColorOfBytes(r, g, b);
  return *value;
}
