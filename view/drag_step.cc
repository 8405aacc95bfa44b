#include "view/drag_step.h"

namespace {
/// Degrees turned by a drag across the whole window.
constexpr int32_t FullDragDegrees = 180;
}  // namespace

bool MouseDown = false;
int32_t LastMouseX = 0, LastMouseY = 0;

double DragAngle(int32_t delta, int32_t size) {
  const int32_t product = delta * FullDragDegrees;
  return static_cast<double>(product) / static_cast<double>(size);
}

void PressMouseButton(int32_t x, int32_t y) {
  LastMouseX = x;
  LastMouseY = y;
  MouseDown = true;
}

void ReleaseMouseButton() { MouseDown = false; }

std::optional<TDragAngles> TakeDragStep(int32_t x, int32_t y, bool idle,
                                        int32_t width, int32_t height) {
  if (!MouseDown || !idle) return std::nullopt;
  TDragAngles angles;
  angles.AngleY = DragAngle(x - LastMouseX, width);
  angles.AngleX = DragAngle(y - LastMouseY, height);
  LastMouseX = x;
  LastMouseY = y;
  return angles;
}

void ResetDragState() {
  MouseDown = false;
  LastMouseX = 0;
  LastMouseY = 0;
}
