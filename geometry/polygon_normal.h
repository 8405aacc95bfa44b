#pragma once
/// The normal of a polygon as the program stores it: the unnormalised cross
/// product (V2 - V1) x (V0 - V1) of its first three vertices.

#include "geometry/types.h"

/// (V2 - V1) x (V0 - V1) of the first three vertices (at least three are
/// needed). Differences and products are formed in Real (double, or long
/// double for the extended precision of a computed cell); each component is
/// rounded to double once, when it is stored.
template <typename Real = double>
TVertex PolygonNormal(const TVertexList& v) {
  const Real ax = static_cast<Real>(v[2].X) - v[1].X;
  const Real ay = static_cast<Real>(v[2].Y) - v[1].Y;
  const Real az = static_cast<Real>(v[2].Z) - v[1].Z;
  const Real bx = static_cast<Real>(v[0].X) - v[1].X;
  const Real by = static_cast<Real>(v[0].Y) - v[1].Y;
  const Real bz = static_cast<Real>(v[0].Z) - v[1].Z;
  return TVertex{static_cast<double>(ay * bz - az * by), static_cast<double>(az * bx - ax * bz),
                 static_cast<double>(ax * by - ay * bx)};
}
