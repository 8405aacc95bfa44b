/*
 * Puts a convex polygon's exact points into cyclic order. The centroid offsets give a plane
 * normal, and the first three points are turned to agree with that normal. Each later point is
 * then inserted before the first edge of the partial cycle that has it on its negative side, using
 * exact determinants.
 */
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

// Product of three numbers, added to (sign > 0) or subtracted from Sum.
void AccumulateProduct(TBruch& sum, const TBruch& a, const TBruch& b, const TBruch& c, int sign,
                       TBruch& scratch) {
  mpq_mul(scratch.Raw(), a.Raw(), b.Raw());
  mpq_mul(scratch.Raw(), scratch.Raw(), c.Raw());
  if (sign > 0) {
    sum.Add(scratch);
  } else {
    sum.Subtract(scratch);
  }
}

}  // namespace

TBruch Det3BVertex(const TBVertex& a, const TBVertex& b, const TBVertex& d) {
  TBruch sum;
  TBruch t;
  AccumulateProduct(sum, a.X, b.Y, d.Z, 1, t);
  AccumulateProduct(sum, b.X, d.Y, a.Z, 1, t);
  AccumulateProduct(sum, d.X, a.Y, b.Z, 1, t);
  AccumulateProduct(sum, a.Z, b.Y, d.X, -1, t);
  AccumulateProduct(sum, b.Z, d.Y, a.X, -1, t);
  AccumulateProduct(sum, d.Z, a.Y, b.X, -1, t);
  return sum;
}

void InsertBVertex(const TBVertex& v, TBVertexList& l, int j) {
  const int last = static_cast<int>(l.size()) - 1;
  // result already has all n slots, and at most i of them are filled. Shifting up through size-2
  // therefore only overwrites an unfilled top slot.
  for (int k = last - 1; k >= j; --k) l[k + 1] = std::move(l[k]);
  l[j] = v;
}

void OrderPolygonVerticesByInsertion(TBVertexList& points) {
  const size_t n = points.size();
  if (n <= 2) return;
  TBVertexList result(n);

  // S := -m, the negated centroid.
  TBVertex s;
  for (const TBVertex& p : points) AddBVertex(s, p);
  // Scaling the sum by -1/n makes S the negated centroid, so Plus(p, s) is p's offset from it. For
  // example, four points summing to (8,4,0) give S = (-2,-1,0).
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

  // A negative determinant means the turn from points 0, 1, 2 runs against the normal. Swapping
  // points 1 and 2 makes the start agree with it.
  if (Det3BVertex(normal, Minus(points[1], points[0]), Minus(points[2], points[0])).IsNegative()) {
    std::swap(points[1], points[2]);
  }
  result[0] = points[0];
  result[1] = points[1];
  result[2] = points[2];

  for (size_t i = 3; i < n; ++i) {
    size_t j = 1;
    bool sees = false;
    // Edges result[j-1] to result[j] are tested in order for points[i] lying on their negative
    // side. If none of the first i-1 edges qualifies, the point is appended at index i.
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
