#pragma once
/// The turns of drag steps for benchmarks and equality tests, without
/// OpenGL: one pixel of horizontal drag as the drag step makes it, and a
/// drag of uneven turns that the tree's equality tests and benches share.

#include "geometry/types.h"

#include <cmath>
#include <vector>

/// What glRotatef(0.2, 0, 1, 0) leaves in the modelview after a
/// glLoadIdentity and a turn by 0 about x (one pixel of horizontal drag in a
/// 900-pixel window), computed in single precision as OpenGL does.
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

/// The turn by Degrees about the unit axis (X, Y, Z), in double precision.
inline TMatrix AxisTurnMatrix(double degrees, double x, double y, double z) {
  const double a = degrees * M_PI / 180.0;
  const double c = std::cos(a), s = std::sin(a), k = 1 - c;
  TMatrix m;
  m.Col[0] = {x * x * k + c, y * x * k + z * s, x * z * k - y * s, 0};
  m.Col[1] = {x * y * k - z * s, y * y * k + c, y * z * k + x * s, 0};
  m.Col[2] = {x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0};
  m.Col[3] = {0, 0, 0, 1};
  return m;
}

/// The turns of a drag: one pixel as the drag step makes it, then larger
/// turns about uneven axes, so that the views differ in every direction.
inline std::vector<TMatrix> UnevenDragTurns() {
  const TMatrix pixel = DragMatrix();
  return {pixel, AxisTurnMatrix(7.3, 0.36, 0.48, 0.8), pixel, AxisTurnMatrix(61.0, 0.6, 0, 0.8),
          AxisTurnMatrix(133.7, 0.48, 0.6, 0.64)};
}
