#include "view/rotation.h"

#include "scene/state.h"

namespace {

/// (V2 - V1) x (V0 - V1), not normalised.
TVertex NormalOfFirstThree(const TVertexList& v) {
  const TVertex a{v[2].X - v[1].X, v[2].Y - v[1].Y, v[2].Z - v[1].Z};
  const TVertex b{v[0].X - v[1].X, v[0].Y - v[1].Y, v[0].Z - v[1].Z};
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

}  // namespace

void ResetRotation() {
  ViewRotation[0] = {1, 0, 0};
  ViewRotation[1] = {0, 1, 0};
  ViewRotation[2] = {0, 0, 1};
}

TVertex TransformVertex(const TMatrix& m, const TVertex& v) {
  const TVertex s = v;  // the source may be the destination of the caller
  TVertex r;
  r.X = s.X * m.Col[0].X + s.Y * m.Col[1].X + s.Z * m.Col[2].X;
  r.Y = s.X * m.Col[0].Y + s.Y * m.Col[1].Y + s.Z * m.Col[2].Y;
  r.Z = s.X * m.Col[0].Z + s.Y * m.Col[1].Z + s.Z * m.Col[2].Z;
  return r;
}

void RotateScene(const TMatrix& m, TPolygonList& polygons, TVertex (&rotation)[3]) {
  for (TVertex& row : rotation) row = TransformVertex(m, row);
  for (TPolygon& polygon : polygons) {
    for (TVertex& v : polygon.Vertices) v = TransformVertex(m, v);
    // Only a loaded file can bring a polygon this short; it keeps its normal.
    if (polygon.Vertices.size() >= 3) polygon.Normal = NormalOfFirstThree(polygon.Vertices);
  }
}

void RotateScene(const TMatrix& m) { RotateScene(m, Polygons, ViewRotation); }
