#include "view/drag_step.h"

#include "platform/out_of_memory.h"
#include "scene/state.h"
#include "scene/surface_hold.h"
#include "view/polygon_tree.h"
#include "view/rotation.h"

#include <new>

namespace {
/// Degrees turned by a drag across the whole window.
constexpr int32_t FullDragDegrees = 180;
/// After a rebuild that ran out of memory: the half-built tree is freed, and
/// the turned polygons are drawn in depth order, or not at all when even
/// that finds no memory. The tree's memory of its last build stays, so the
/// next step builds the whole tree again once memory is back.
void OrderWhatFits() {
  FreePolygonTree();
  try {
    BuildDepthOrder(Polygons, PolygonTree);
  } catch (const std::bad_alloc&) {
    FreePolygonTree();
    DragState.OrderOwed = true;
  }
}

/// Address space that the depth order of Count polygons needs: its list of
/// (depth, index) pairs while that grows, and a node per polygon with the
/// allocator's overhead.
std::size_t DepthOrderRoom(std::size_t count) {
  constexpr std::size_t kAllocationOverhead = 16;
  return count * (3 * sizeof(std::pair<double, int32_t>) + sizeof(TPolygonTreeContent) +
                  kAllocationOverhead);
}

}  // namespace

TDragState DragState;

double DragAngle(int32_t delta, int32_t size) {
  const int32_t product = delta * FullDragDegrees;
  return static_cast<double>(product) / static_cast<double>(size);
}

void PressMouseButton(int32_t x, int32_t y) {
  DragState.LastMouseX = x;
  DragState.LastMouseY = y;
  DragState.MouseDown = true;
}

void ReleaseMouseButton() { DragState.MouseDown = false; }

std::optional<TDragAngles> TakeDragStep(int32_t x, int32_t y, bool idle, int32_t width,
                                        int32_t height) {
  if (!DragState.MouseDown || !idle) return std::nullopt;
  TDragAngles angles;
  angles.AngleY = DragAngle(x - DragState.LastMouseX, width);
  angles.AngleX = DragAngle(y - DragState.LastMouseY, height);
  DragState.LastMouseX = x;
  DragState.LastMouseY = y;
  return angles;
}

void ResetDragState() { DragState = TDragState{}; }

bool OrderOwedSurface() {
  if (!DragState.OrderOwed) return false;
  // Only a turned surface that is still on show, unordered, is owed.
  if (PolygonTree || Polygons.empty()) {
    DragState.OrderOwed = false;
    return false;
  }
  if (!AddressSpaceRoom(DepthOrderRoom(Polygons.size()))) return false;
  const std::optional<TSurfaceHold> surface = TakeSurfaceForChange();
  if (!surface) return false;
  try {
    BuildDepthOrder(Polygons, PolygonTree);
  } catch (const std::bad_alloc&) {
    // Still too little: the next tick tries again, without a second dialog.
    FreePolygonTree();
    return false;
  }
  DragState.OrderOwed = false;
  return true;
}

bool RunDragStep(int32_t x, int32_t y, const TDragTurn& turn) {
  if (!DragState.MouseDown) return false;
  bool turned = false;
  try {
    // What waited for Idle sees the surface before this step turns it.
    const std::optional<TSurfaceHold> surface = TakeSurfaceForChange();
    if (!surface) return false;
    const int32_t lastX = DragState.LastMouseX, lastY = DragState.LastMouseY;
    const std::optional<TDragAngles> angles = TakeDragStep(x, y, true, ScreenWidth, ScreenHeight);
    if (!angles) return false;
    // A turn made of what OpenGL did not write would lose the surface.
    const std::optional<TMatrix> matrix = turn(*angles);
    if (!matrix) {
      DragState.LastMouseX = lastX;
      DragState.LastMouseY = lastY;
      return false;
    }

    RotateScene(*matrix);
    turned = true;
    try {
      RebuildTurnedPolygonTree();
      DragState.OrderOwed = false;
    } catch (const std::bad_alloc&) {
      OrderWhatFits();
      throw;
    }
  } catch (const std::bad_alloc&) {
    // The hold has given the surface back: the dialog's main loop may draw.
    ShowOutOfMemoryError();
  }
  return turned;
}

std::vector<TWindowEvent> MergeMotions(const std::vector<TWindowEvent>& events) {
  std::vector<TWindowEvent> merged;
  merged.reserve(events.size());
  // True while the last event kept is a motion that no acted-on event has
  // followed yet: a further motion replaces it.
  bool inRun = false;
  for (const TWindowEvent& event : events) {
    switch (event.Kind) {
      case TWindowEvent::TKind::Ignored:
        break;
      case TWindowEvent::TKind::Motion:
        if (inRun) {
          merged.back() = event;
        } else {
          merged.push_back(event);
          inRun = true;
        }
        break;
      default:
        merged.push_back(event);
        inRun = false;
        break;
    }
  }
  return merged;
}
