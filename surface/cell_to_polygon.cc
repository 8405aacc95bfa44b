#include "surface/cell_to_polygon.h"

#include "geometry/polygon_normal.h"

TPolygon CellToPolygon(const TBVertexList& cell, const TColor& color) {
  TPolygon p;
  p.Vertices.reserve(cell.size());
  for (const TBVertex& v : cell) {
    p.Vertices.push_back(TVertex{v.X.ToDouble(), v.Y.ToDouble(), v.Z.ToDouble()});
  }
  p.R = color.R;
  p.G = color.G;
  p.B = color.B;
  p.Alpha = 1.0;
  // Extended precision for the differences and products of a computed cell.
  if (p.Vertices.size() >= 3) p.Normal = PolygonNormal<long double>(p.Vertices);
  return p;
}
