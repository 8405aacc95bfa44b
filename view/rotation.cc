#include "view/rotation.h"

#include "geometry/polygon_normal.h"
#include "scene/state.h"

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
    if (polygon.Vertices.size() >= 3) polygon.Normal = PolygonNormal(polygon.Vertices);
  }
}

void RotateScene(const TMatrix& m) { RotateScene(m, Polygons, ViewRotation); }
