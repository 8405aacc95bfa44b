#pragma once
/// The turn of one drag step for benchmarks and equality tests, without
/// OpenGL: what glRotatef(0.2, 0, 1, 0) leaves in the modelview after a
/// glLoadIdentity and a turn by 0 about x (one pixel of horizontal drag in a
/// 900-pixel window), computed in single precision as OpenGL does.

#include "scene/types.h"

#include <cmath>

/// The matrix of one pixel of horizontal drag.
inline TMatrix DragMatrix() {
  const float angle = 0.2f * static_cast<float>(M_PI) / 180.0f;
  const float c = std::cos(angle), s = std::sin(angle);
  TMatrix m;
  m.Col[0] = {c, 0, -s, 0};
  m.Col[1] = {0, 1, 0, 0};
  m.Col[2] = {s, 0, c, 0};
  m.Col[3] = {0, 0, 0, 1};
  return m;
}
