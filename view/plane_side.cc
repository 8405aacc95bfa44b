/*
 * Builds a node polygon's plane once, with its origin, its viewer-facing normal and per-unit
 * rounding factors. RoundingDistance and SideTolerance then scale those factors by each vertex's
 * coordinate size to give the tolerance the side tests use.
 */
#include "view/plane_side.h"

#include <algorithm>
#include <cmath>
#include <limits>

TNodePlane NodePlaneOf(const TPolygon& b) {
  TNodePlane plane;
  plane.Origin = b.Vertices[0];
  plane.Facing = FacingNormal(b);
  // 256 unit roundoffs come to about 5.7e-14. With a largest normal component of 2, a point in the
  // plane may lie up to 1.1e-13 times its coordinate size away.
  const double slack = kRoundingSlack * std::numeric_limits<double>::epsilon();
  plane.DistanceRoundingPerCoordinate = slack * VertexSize(b.Normal);
  plane.OriginSize = VertexSize(plane.Origin);
  // With fewer than three vertices, no normal formed from vertices needs bounding, so
  // NormalRoundingPerOffset stays 0.
  if (b.Vertices.size() >= 3) {
    // (V2 - V1) x (V0 - V1): the rounding of its products and of the
    // vertices it is formed from.
    const TVertex& v0 = b.Vertices[0];
    const TVertex& v1 = b.Vertices[1];
    const TVertex& v2 = b.Vertices[2];
    const double a = VertexSize({v2.X - v1.X, v2.Y - v1.Y, v2.Z - v1.Z});
    const double c = VertexSize({v0.X - v1.X, v0.Y - v1.Y, v0.Z - v1.Z});
    const double size = std::max({VertexSize(v0), VertexSize(v1), VertexSize(v2)});
    plane.NormalRoundingPerOffset = slack * (a * c + size * (a + c));
  }
  return plane;
}

double RoundingDistance(const TNodePlane& plane, const TVertex& v) {
  const TVertex& o = plane.Origin;
  const TVertex offset{v.X - o.X, v.Y - o.Y, v.Z - o.Z};
  return plane.DistanceRoundingPerCoordinate * std::max(VertexSize(v), plane.OriginSize) +
         plane.NormalRoundingPerOffset * VertexSize(offset);
}

double SideTolerance(const TNodePlane& plane, const TVertex& v) {
  // Written so that a NaN rounding distance leaves the fixed tolerance.
  const double rounding = RoundingDistance(plane, v);
  return rounding > kSideTolerance ? rounding : kSideTolerance;
}

double VerticesSize(const TVertexList& vertices) {
  double size = 0;
  for (const TVertex& v : vertices) size = std::max(size, VertexSize(v));
  return size;
}
