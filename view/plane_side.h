#pragma once
/// A node polygon's plane as the ordering tree's side tests and the cut see
/// it: the signed distance of a point from it, and how far from it rounding
/// alone can put a point that lies in it. The side tests and the cut share
/// these, so that a vertex the side tests take as lying in the plane is
/// taken so by the cut as well, and by every later side test of its pieces.

#include "scene/types.h"

/// Distance tolerance (times the node normal's length) of the side tests,
/// wherever rounding stays below it.
inline constexpr double kSideTolerance = 1e-6;

/// How many unit roundoffs of the coordinates a vertex may have gathered
/// (rotations, cuts of this and earlier builds) and still count as lying in
/// a plane it was made in.
inline constexpr double kRoundingSlack = 256;

/// The plane through a node polygon's first vertex with its stored normal.
struct TNodePlane {
  TVertex Origin;
  TVertex Normal;
  /// 1 when Normal.Z >= 0, else -1: Sign * Normal points to the viewer (+z).
  double Sign = 1;
  /// kRoundingSlack unit roundoffs times the largest normal component: the
  /// rounding distance per unit of coordinate size.
  double RoundingPerSize = 0;
  /// kRoundingSlack times the rounding of the normal itself, when it is
  /// formed from the first three vertices (as a turn does): the rounding
  /// distance per unit of distance from the origin. Where those vertices lie
  /// almost on one line, the normal's direction is known only to this.
  double RoundingPerOffset = 0;
};

/// The plane of B (which must have at least one vertex).
TNodePlane NodePlaneOf(const TPolygon& b);

/// The largest magnitude of V's coordinates.
double VertexSize(const TVertex& v);

/// The signed distance of V from the plane, times the length of its normal,
/// positive on the viewer's side.
double PlaneDistance(const TNodePlane& plane, const TVertex& v);

/// The largest |PlaneDistance| that rounding alone gives V when it lies in
/// the plane: RoundingPerSize times the size of V's or the origin's
/// coordinates, whichever is larger, plus RoundingPerOffset times the size
/// of V - Origin. It depends on V alone, not on the polygon V belongs to, so
/// a cut does not change how its vertices count.
double RoundingDistance(const TNodePlane& plane, const TVertex& v);

/// The side tolerance for V: kSideTolerance, or RoundingDistance where
/// rounding reaches it.
double SideTolerance(const TNodePlane& plane, const TVertex& v);
