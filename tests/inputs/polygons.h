#pragma once
/// The one polygon builder of the tests and benchmarks: a polygon from its
/// vertices with the normal that the loader and the computation store, in
/// the start drawing colour unless a colour is given.

#include "geometry/types.h"

#include <utility>

namespace test_inputs {

/// The start drawing colour (0.6, 0.5, 1.0).
inline constexpr TColor kPolygonColor{0.6, 0.5, 1.0};

/// (V2 - V1) x (V0 - V1) of the first three vertices; zero with fewer.
inline TVertex NormalOf(const TVertexList& v) {
  if (v.size() < 3) return {};
  const TVertex a{v[2].X - v[1].X, v[2].Y - v[1].Y, v[2].Z - v[1].Z};
  const TVertex b{v[0].X - v[1].X, v[0].Y - v[1].Y, v[0].Z - v[1].Z};
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

/// A polygon over Vertices with the stored normal Normal, colour Color and
/// Alpha.
inline TPolygon PolygonWithNormal(TVertexList vertices, TVertex normal,
                                  TColor color = kPolygonColor, double alpha = 1.0) {
  TPolygon p;
  p.Vertices = std::move(vertices);
  p.Normal = normal;
  p.R = color.R;
  p.G = color.G;
  p.B = color.B;
  p.Alpha = alpha;
  return p;
}

/// A polygon over Vertices with NormalOf(Vertices), colour Color and Alpha.
inline TPolygon PolygonOf(TVertexList vertices, TColor color = kPolygonColor, double alpha = 1.0) {
  const TVertex normal = NormalOf(vertices);
  return PolygonWithNormal(std::move(vertices), normal, color, alpha);
}

/// The example triangle (20, 0, 10), (0, 20, 10), (0, 0, 20); its normal
/// is (200, 200, 400).
inline TPolygon ExampleTriangle(double alpha = 1.0) {
  return PolygonOf({{20, 0, 10}, {0, 20, 10}, {0, 0, 20}}, kPolygonColor, alpha);
}

}  // namespace test_inputs
