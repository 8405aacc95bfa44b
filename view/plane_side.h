#pragma once
/// A node polygon's plane as the ordering tree's side tests and the cut see
/// it: the signed distance of a point from it, and how far from it rounding
/// alone can put a point that lies in it. The side tests and the cut share
/// these, so that a vertex the side tests take as lying in the plane is
/// taken so by the cut as well, and by every later side test of its pieces.

#include "geometry/types.h"

#include <algorithm>
#include <cmath>

/// Distance tolerance (times the node normal's length) of the side tests,
/// wherever rounding stays below it.
inline constexpr double kSideTolerance = 1e-6;

/// How many unit roundoffs of the coordinates a vertex may have gathered
/// (rotations, cuts of this and earlier builds) and still count as lying in
/// a plane it was made in. A turn or a cut adds a few roundoffs, and over a
/// drag they add up like a random walk, so 256 covers thousands of steps;
/// it is still only 6e-14 of the coordinates' size, far below the distance
/// from a plane of any vertex that really lies off it.
inline constexpr double kRoundingSlack = 256;

/// The plane through a node polygon's first vertex with its stored normal.
struct TNodePlane {
  TVertex Origin;
  /// The stored normal turned toward the viewer: the normal itself when its
  /// z is at least 0, else its negation (exact, so distances with it are
  /// the same bits as with the normal times the sign).
  TVertex Facing;
  /// kRoundingSlack unit roundoffs times the largest normal component: how
  /// far rounding can put a point in the plane from it, per unit of the
  /// size of its coordinates.
  double DistanceRoundingPerCoordinate = 0;
  /// kRoundingSlack times the rounding of the normal itself, when it is
  /// formed from the first three vertices (as a turn does): how far the
  /// normal's rounding can put a point in the plane from it, per unit of
  /// its distance from the origin. Where those vertices lie almost on one
  /// line, the normal's direction is known only to this.
  double NormalRoundingPerOffset = 0;
  /// The size of Origin's coordinates.
  double OriginSize = 0;
};

/// The plane of B (which must have at least one vertex).
TNodePlane NodePlaneOf(const TPolygon& b);

/// The largest magnitude of V's coordinates.
inline double VertexSize(const TVertex& v) {
  return std::max({std::fabs(v.X), std::fabs(v.Y), std::fabs(v.Z)});
}

/// The signed distance of V from the plane through Origin with the normal
/// Facing, times the length of Facing. The side tests of the ordering tree
/// run it for every vertex at every node on the way down, hence inline.
inline double FacingDistance(const TVertex& origin, const TVertex& facing, const TVertex& v) {
  return (v.X - origin.X) * facing.X + (v.Y - origin.Y) * facing.Y + (v.Z - origin.Z) * facing.Z;
}

/// The signed distance of V from the plane, times the length of its normal,
/// positive on the viewer's side.
inline double PlaneDistance(const TNodePlane& plane, const TVertex& v) {
  return FacingDistance(plane.Origin, plane.Facing, v);
}

/// B's normal turned toward the viewer (+z); a normal with z = 0 is used
/// as it is.
inline TVertex FacingNormal(const TPolygon& b) {
  const TVertex& n = b.Normal;
  return n.Z >= 0 ? n : TVertex{-n.X, -n.Y, -n.Z};
}

/// The largest |PlaneDistance| that rounding alone gives V when it lies in
/// the plane: DistanceRoundingPerCoordinate times the size of V's or the
/// origin's coordinates, whichever is larger, plus NormalRoundingPerOffset
/// times the size
/// of V - Origin. It depends on V alone, not on the polygon V belongs to, so
/// a cut does not change how its vertices count.
double RoundingDistance(const TNodePlane& plane, const TVertex& v);

/// The side tolerance for V: kSideTolerance, or RoundingDistance where
/// rounding reaches it.
double SideTolerance(const TNodePlane& plane, const TVertex& v);

/// An upper bound of SideTolerance for every vertex whose VertexSize is at
/// most Size, to spare working the tolerance out vertex by vertex. Each term
/// is at least its counterpart in RoundingDistance: the offset's coordinates
/// are at most Size + OriginSize, and rounding is monotone.
inline double SideToleranceBound(const TNodePlane& plane, double size) {
  const double rounding = plane.DistanceRoundingPerCoordinate * std::max(size, plane.OriginSize) +
                          plane.NormalRoundingPerOffset * (size + plane.OriginSize);
  return rounding > kSideTolerance ? rounding : kSideTolerance;
}

/// The largest VertexSize of the vertices.
double VerticesSize(const TVertexList& vertices);

/// The side of V, at distance D from the plane: 1 in front, -1 behind, 0 in
/// the plane within SideTolerance (also for a D that is not a number).
/// Bound is at least V's SideTolerance (see SideToleranceBound), so that
/// only a D between kSideTolerance and Bound needs V's own tolerance.
inline int SideOf(const TNodePlane& plane, const TVertex& v, double d, double bound) {
  if (d > bound) return 1;
  if (d < -bound) return -1;
  if (!(d > kSideTolerance || d < -kSideTolerance)) return 0;
  const double tolerance = SideTolerance(plane, v);
  return d > tolerance ? 1 : d < -tolerance ? -1 : 0;
}
