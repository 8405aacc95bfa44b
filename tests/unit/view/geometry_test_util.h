#pragma once
/// Small builders shared by the rotation, splitting and ordering-tree tests.

#include "geometry/types.h"
#include "tests/inputs/drag_matrix.h"
#include "tests/inputs/polygons.h"

#include <cmath>
#include <initializer_list>

namespace geometry_test {

/// The builders of tests/inputs/polygons.h under the names these tests use.
using test_inputs::NormalOf;

/// A polygon with these vertices and its computed normal.
inline TPolygon MakePolygon(std::initializer_list<TVertex> vertices) {
  return test_inputs::PolygonOf(vertices);
}

/// A polygon with these vertices and a given stored normal.
inline TPolygon MakePolygon(std::initializer_list<TVertex> vertices, TVertex normal) {
  return test_inputs::PolygonWithNormal(vertices, normal);
}

/// A rotation matrix about the unit axis (x, y, z) by Degrees, in OpenGL's
/// column-major layout, with an optional translation column.
inline TMatrix RotationMatrix(double degrees, double x, double y, double z,
                              TVector translation = {0, 0, 0, 1}) {
  TMatrix m = AxisTurnMatrix(degrees, x, y, z);
  m.Col[3] = translation;
  return m;
}

/// The 3 by 3 block of M times V, in plain arithmetic.
inline TVertex Apply(const TMatrix& m, const TVertex& v) {
  return {m.Col[0].X * v.X + m.Col[1].X * v.Y + m.Col[2].X * v.Z,
          m.Col[0].Y * v.X + m.Col[1].Y * v.Y + m.Col[2].Y * v.Z,
          m.Col[0].Z * v.X + m.Col[1].Z * v.Y + m.Col[2].Z * v.Z};
}

/// Whether two points agree componentwise within Tolerance.
inline bool Near(const TVertex& a, const TVertex& b, double tolerance = 1e-9) {
  return std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance &&
         std::fabs(a.Z - b.Z) <= tolerance;
}

/// Whether two points are bitwise equal as doubles compare.
inline bool Same(const TVertex& a, const TVertex& b) {
  return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

}  // namespace geometry_test
