#pragma once
/// Cutting a convex planar polygon along the plane of another one, used by
/// the ordering tree for polygons that lie on both sides of a node plane.

#include "geometry/types.h"

#include <cstdint>

/// Both of A's edge vectors this close to perpendicular to the node normal
/// make the planes parallel; a 2 by 2 determinant this small makes an edge
/// parallel to the cut line.
inline constexpr double kParallelTolerance = 1e-6;
/// A parameter strictly between -kSnapZero and kSnapZero becomes exactly 0.
inline constexpr double kSnapZero = 1e-7;
/// A parameter strictly between kSnapOneLow and kSnapOneHigh becomes exactly 1.
inline constexpr double kSnapOneLow = 0.9999999;
inline constexpr double kSnapOneHigh = 1.0000001;
/// Edge line and cut line count as coplanar when their distance is at most
/// this fraction of the size of the coordinates involved: both lie in A's
/// plane by construction, so any distance is rounding.
inline constexpr double kCoplanarTolerance = 1e-9;

/// Results of SplitPolygon.
inline constexpr int32_t kSplitMade = 0;
/// The remainder would have fewer than three vertices; nothing changed.
inline constexpr int32_t kSplitRemainderTooSmall = 1;
/// No usable cut (parallel planes, not exactly two crossings, or a piece of
/// fewer than three vertices); nothing changed.
inline constexpr int32_t kSplitNoCut = 2;

/// a*d - b*c.
double Det2(double a, double b, double c, double d);
/// The determinant with rows a, b, c, summed in the fixed order
/// aX bY cZ + bX cY aZ + cX aY bZ - aZ bY cX - bZ cY aX - cZ aY bX.
double TripleProduct(const TVertex& a, const TVertex& b, const TVertex& c);
/// k * src, componentwise.
TVertex ScaleVertex(const TVertex& src, double k);
/// a + b, componentwise.
TVertex AddVertex(const TVertex& a, const TVertex& b);

/// The line P + s*D where the plane through p spanned by e1 and e2 meets the
/// plane through the origin with normal Nb. False when the planes are
/// parallel (P and D are then left alone).
bool IntersectPlanes(const TVertex& nb, const TVertex& p, const TVertex& e1, const TVertex& e2,
                     TVertex& pOut, TVertex& dOut);

/// Where the edge from V along E meets the line P + s*D: the point X and the
/// edge parameter t (0 at V, 1 at V + E, snapped to exactly 0 or 1 when very
/// close). False when the lines are not coplanar or the edge is parallel to
/// the line; X and t are then meaningless.
bool IntersectEdgeWithLine(const TVertex& v, const TVertex& e, const TVertex& p, const TVertex& d,
                           TVertex& x, double& t);

/// How a cut and the side tests treat points near a node plane.
enum class TPlaneTolerance {
  /// The fixed tolerances alone, whatever the size of the coordinates.
  Fixed,
  /// The fixed tolerances, raised to what rounding of the coordinates can
  /// give wherever that is larger (see plane_side.h).
  RoundingAware,
};

/// Cuts polygons[i] along the plane of B (its first vertex and its normal).
/// On kSplitMade polygons[i] keeps the part with its first vertex and the
/// other part is appended to Polygons with the same normal, colour and alpha;
/// otherwise Polygons is unchanged. polygons[i] must have at least three
/// vertices and B at least one; B may be an element of polygons.
/// Where the rounding of the coordinates stays below the fixed tolerances
/// (RoundingDistance at most kSideTolerance), the cut runs along the line
/// where the two planes meet. Where it reaches them, the cut goes by the
/// sides of the vertices as the ordering tree's side tests see them, and a
/// polygon with an edge or width below rounding is not cut. Either way a
/// cut whose part would be the polygon itself is not made. With Fixed, the
/// cut always runs along the line. When Replaced is given, a cut hands it
/// polygons[i]'s former vertex list instead of freeing it (for a build that
/// may have to undo its cuts, without copying every list it might cut).
int32_t SplitPolygon(TPolygonList& polygons, int32_t i, const TPolygon& b,
                     TPlaneTolerance tolerance, TVertexList* replaced = nullptr);
