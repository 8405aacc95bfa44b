#include "tests/oracles/insertion_vertex_order.h"

#include "surface/cell_polygons.h"

#include <cstddef>
#include <utility>

namespace reference {

namespace {

// A - B as a new point.
TBVertex Minus(const TBVertex& a, const TBVertex& b) {
  TBVertex d = a;
  mpq_sub(d.X.Raw(), d.X.Raw(), b.X.Raw());
  mpq_sub(d.Y.Raw(), d.Y.Raw(), b.Y.Raw());
  mpq_sub(d.Z.Raw(), d.Z.Raw(), b.Z.Raw());
  return d;
}

// A + B as a new point.
TBVertex Plus(const TBVertex& a, const TBVertex& b) {
  TBVertex d = a;
  AddBVertex(d, b);
  return d;
}

}  // namespace

void OrderPolygonVerticesByInsertion(TBVertexList& points) {
  const size_t n = points.size();
  if (n <= 2) return;
  TBVertexList result(n);

  // S := -m, the negated centroid.
  TBVertex s;
  for (const TBVertex& p : points) AddBVertex(s, p);
  ScaleBVertex(TBruch::CreateRatio(-1, static_cast<int32_t>(n)), s);

  TBVertex a = Plus(points[0], s);
  NormalizeBVertexByLastAbs(a);

  // Plane normal from the first point whose offset is not parallel to A's.
  TBVertex normal;
  for (size_t k = 1; k < n; ++k) {
    CrossBVertex(a, Plus(points[k], s), normal);
    NormalizeBVertexByLastAbs(normal);
    if (!IsZeroBVertex(normal)) break;
  }

  if (Det3BVertex(normal, Minus(points[1], points[0]), Minus(points[2], points[0])).IsNegative()) {
    std::swap(points[1], points[2]);
  }
  result[0] = points[0];
  result[1] = points[1];
  result[2] = points[2];

  for (size_t i = 3; i < n; ++i) {
    size_t j = 1;
    bool sees = false;
    for (;; ++j) {
      sees = Det3BVertex(normal, Minus(result[j], result[j - 1]), Minus(points[i], result[j - 1]))
                 .IsNegative();
      if (sees || j == i - 1) break;
    }
    InsertBVertex(points[i], result, static_cast<int>(sees ? j : i));
  }
  points = std::move(result);
}

}  // namespace reference
