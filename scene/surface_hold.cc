#include "scene/surface_hold.h"

#include "scene/state.h"

TSurfaceHold::~TSurfaceHold() {
  if (held_) GiveSurfaceBack();
}

std::optional<TSurfaceHold> TakeSurface(const std::function<void()>& beforeChange) {
  if (!Idle.load(std::memory_order_acquire)) return std::nullopt;
  if (beforeChange) beforeChange();
  if (!TryTakeIdle()) return std::nullopt;
  return TSurfaceHold();
}
