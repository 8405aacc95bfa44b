#include "view/plane_side.h"

#include <algorithm>
#include <cmath>
#include <limits>

TNodePlane NodePlaneOf(const TPolygon& b) {
  TNodePlane plane;
  plane.Origin = b.Vertices[0];
  plane.Normal = b.Normal;
  plane.Sign = b.Normal.Z >= 0 ? 1.0 : -1.0;
  plane.RoundingPerSize =
      kRoundingSlack * std::numeric_limits<double>::epsilon() * VertexSize(b.Normal);
  return plane;
}

double VertexSize(const TVertex& v) {
  return std::max({std::fabs(v.X), std::fabs(v.Y), std::fabs(v.Z)});
}

double PlaneDistance(const TNodePlane& plane, const TVertex& v) {
  const TVertex& b0 = plane.Origin;
  const TVertex& nb = plane.Normal;
  const double s = plane.Sign;
  return (v.X - b0.X) * s * nb.X + (v.Y - b0.Y) * s * nb.Y + (v.Z - b0.Z) * s * nb.Z;
}

double RoundingDistance(const TNodePlane& plane, const TVertex& v) {
  return plane.RoundingPerSize * std::max(VertexSize(v), VertexSize(plane.Origin));
}

double SideTolerance(const TNodePlane& plane, const TVertex& v) {
  // Written so that a NaN rounding distance leaves the fixed tolerance.
  const double rounding = RoundingDistance(plane, v);
  return rounding > kSideTolerance ? rounding : kSideTolerance;
}
