#include "view/polygon_split.h"

#include "view/plane_side.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

/// u - v formed as (-1 * v) + u.
TVertex Difference(const TVertex& u, const TVertex& v) { return AddVertex(ScaleVertex(v, -1), u); }

/// a . b summed x, y, z.
double Dot(const TVertex& a, const TVertex& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

/// Euclidean length.
double Length(const TVertex& a) { return std::sqrt(Dot(a, a)); }

/// Whether the line through V along E and the line P + s*D lie in one plane,
/// up to rounding. The triple product is the lines' distance times |E x D|;
/// that distance is compared with the size of the coordinates, since the
/// rounding of rotated vertices and of the computed cut line is relative to
/// it. An exact zero always passes.
bool Coplanar(const TVertex& v, const TVertex& e, const TVertex& p, const TVertex& d,
              const TVertex& w) {
  const double triple = TripleProduct(e, d, w);
  const TVertex cross{e.Y * d.Z - e.Z * d.Y, e.Z * d.X - e.X * d.Z, e.X * d.Y - e.Y * d.X};
  const double scale = Length(v) + Length(p) + Length(e);
  return std::fabs(triple) <= kCoplanarTolerance * Length(cross) * scale;
}

/// One counted crossing of a polygon edge with the cut line.
struct TCrossing {
  std::size_t Edge = 0;
  TVertex Point;
  double T = 0;
};

/// Whether two vertex lists are the same, vertex for vertex.
bool SameVertices(const TVertexList& a, const TVertexList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TVertex& p, const TVertex& q) {
    return p.X == q.X && p.Y == q.Y && p.Z == q.Z;
  });
}

/// Whether V has an edge, or a width across its longest edge (twice its area
/// over that edge), that the rounding of coordinates of V's size cannot tell
/// from zero. Such a polygon is not cut.
bool BelowRounding(const TVertexList& v) {
  const double rounding = kRoundingSlack * std::numeric_limits<double>::epsilon() * VerticesSize(v);
  const std::size_t n = v.size();
  double longest = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double edge = Length(Difference(v[k + 1 < n ? k + 1 : 0], v[k]));
    if (!(edge > rounding)) return true;
    longest = std::max(longest, edge);
  }
  TVertex twiceArea;  // the sum of the fan triangles' cross products
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const TVertex a = Difference(v[k], v[0]), b = Difference(v[k + 1], v[0]);
    twiceArea =
        AddVertex(twiceArea, {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X});
  }
  return !(Length(twiceArea) > rounding * longest);
}

/// The point where the edge from A to B, whose ends lie strictly on
/// opposite sides of the plane, meets it. Formed in extended precision, so
/// that its distance from the plane is the rounding of its own coordinates,
/// not of the edge's ends, which may be far larger.
TVertex EdgeCrossing(const TVertex& a, const TVertex& b, const TNodePlane& plane) {
  auto distance = [&plane](const TVertex& v) {
    const TVertex& o = plane.Origin;
    const TVertex& n = plane.Facing;
    return (static_cast<long double>(v.X) - o.X) * n.X +
           (static_cast<long double>(v.Y) - o.Y) * n.Y +
           (static_cast<long double>(v.Z) - o.Z) * n.Z;
  };
  const long double da = distance(a), db = distance(b);
  const long double t = da / (da - db);
  auto at = [t](double p, double q) {
    return static_cast<double>(p + t * (static_cast<long double>(q) - p));
  };
  return {at(a.X, b.X), at(a.Y, b.Y), at(a.Z, b.Z)};
}

/// The two parts of a cut: the remainder keeps the first vertex.
struct TCut {
  TVertexList Remainder;
  TVertexList Piece;
};

/// The cut along the line where V's plane (from its first three vertices)
/// meets the node plane, the line found by IntersectPlanes and each edge's
/// crossing by IntersectEdgeWithLine. Used where rounding stays below the
/// fixed tolerances, so that they tell on the line from off it.
int32_t CutAlongLine(const TVertexList& v, const TVertex& b0, const TVertex& nb, TCut& cut) {
  const std::size_t n = v.size();
  const TVertex p = Difference(v[1], b0);
  const TVertex e1 = Difference(v[0], v[1]);
  const TVertex e2 = Difference(v[2], v[1]);
  TVertex lineP, lineD;
  if (!IntersectPlanes(nb, p, e1, e2, lineP, lineD)) return kSplitNoCut;
  lineP = AddVertex(lineP, b0);

  TCrossing first, second;
  int crossings = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const TVertex& next = v[j + 1 < n ? j + 1 : 0];
    const TVertex e = Difference(next, v[j]);
    TVertex x;
    double t = 0;
    if (!IntersectEdgeWithLine(v[j], e, lineP, lineD, x, t) || !(t >= 0 && t < 1)) continue;
    if (crossings == 0) first = {j, x, t};
    if (crossings == 1) second = {j, x, t};
    ++crossings;
  }
  if (crossings != 2) return kSplitNoCut;

  // A crossing at t = 0 is the edge's start vertex itself, which is then not
  // repeated beside it. The piece runs from the first crossing over the
  // vertices after it to the second; the remainder from the first vertex to
  // the first crossing and from the second on.
  const std::size_t j1 = first.Edge, j2 = second.Edge;
  const bool firstAtVertex = first.T == 0;    // X1 is V[j1]
  const bool secondAtVertex = second.T == 0;  // X2 is V[j2]
  const std::size_t pieceSize = j2 - j1 + 2 - (secondAtVertex ? 1 : 0);
  if (pieceSize < 3) return kSplitNoCut;
  const std::size_t remainderSize = n - j2 + j1 + 2 - (firstAtVertex ? 1 : 0);
  if (remainderSize < 3) return kSplitRemainderTooSmall;

  // The piece: X1, V[j1+1], ..., V[j2] (unless that is X2), X2.
  cut.Piece.reserve(pieceSize);
  cut.Piece.push_back(first.Point);
  const std::size_t lastInPiece = secondAtVertex ? j2 - 1 : j2;
  for (std::size_t k = j1 + 1; k <= lastInPiece; ++k) cut.Piece.push_back(v[k]);
  cut.Piece.push_back(second.Point);

  // The remainder: V[0], ..., V[j1], X1 (unless that is V[j1]), X2, V[j2+1], ...
  cut.Remainder.reserve(remainderSize);
  for (std::size_t k = 0; k <= j1; ++k) cut.Remainder.push_back(v[k]);
  if (!firstAtVertex) cut.Remainder.push_back(first.Point);
  cut.Remainder.push_back(second.Point);
  for (std::size_t k = j2 + 1; k < n; ++k) cut.Remainder.push_back(v[k]);
  return kSplitMade;
}

/// The cut by the sides of V's vertices, as the side tests see them: a
/// vertex within its SideTolerance of the node plane lies in the plane and
/// goes to both parts, an edge between vertices strictly on opposite sides
/// is cut where its distances interpolate to zero. Used where rounding
/// reaches the fixed tolerances: every vertex of either part then lies on
/// that part's side or in the plane, so neither part crosses it again.
int32_t CutAtVertexSides(const TVertexList& v, const TNodePlane& plane, TCut& cut) {
  const std::size_t n = v.size();
  const double bound = SideToleranceBound(plane, VerticesSize(v));
  std::vector<int> side(n);  // 1 in front, -1 behind, 0 in the plane
  bool front = false, behind = false;
  for (std::size_t k = 0; k < n; ++k) {
    side[k] = SideOf(plane, v[k], PlaneDistance(plane, v[k]), bound);
    front = front || side[k] > 0;
    behind = behind || side[k] < 0;
  }
  if (!front || !behind || BelowRounding(v)) return kSplitNoCut;

  // The remainder is the part of V[0]; for V[0] in the plane, the part of
  // the last vertex off it, as the cut along a line does.
  int keep = side[0];
  for (std::size_t k = n; keep == 0;) keep = side[--k];
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t next = k + 1 < n ? k + 1 : 0;
    if (side[k] != -keep) cut.Remainder.push_back(v[k]);
    if (side[k] != keep) cut.Piece.push_back(v[k]);
    if (side[k] * side[next] < 0) {
      const TVertex x = EdgeCrossing(v[k], v[next], plane);
      cut.Remainder.push_back(x);
      cut.Piece.push_back(x);
    }
  }
  if (cut.Remainder.size() < 3 || cut.Piece.size() < 3) return kSplitNoCut;
  return kSplitMade;
}

}  // namespace

double Det2(double a, double b, double c, double d) { return a * d - b * c; }

double TripleProduct(const TVertex& a, const TVertex& b, const TVertex& c) {
  return a.X * b.Y * c.Z + b.X * c.Y * a.Z + c.X * a.Y * b.Z - a.Z * b.Y * c.X - b.Z * c.Y * a.X -
         c.Z * a.Y * b.X;
}

TVertex ScaleVertex(const TVertex& src, double k) { return {k * src.X, k * src.Y, k * src.Z}; }

TVertex AddVertex(const TVertex& a, const TVertex& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }

bool IntersectPlanes(const TVertex& nb, const TVertex& p, const TVertex& e1, const TVertex& e2,
                     TVertex& pOut, TVertex& dOut) {
  const double d0 = Dot(p, nb);
  const double d1 = Dot(e1, nb);
  const double d2 = Dot(e2, nb);
  if (std::fabs(d1) > kParallelTolerance) {
    pOut = AddVertex(ScaleVertex(e1, -d0 / d1), p);
    dOut = AddVertex(ScaleVertex(e1, -d2 / d1), e2);
    return true;
  }
  if (std::fabs(d2) > kParallelTolerance) {
    pOut = AddVertex(ScaleVertex(e2, -d0 / d2), p);
    dOut = e1;
    return true;
  }
  return false;
}

bool IntersectEdgeWithLine(const TVertex& v, const TVertex& e, const TVertex& p, const TVertex& d,
                           TVertex& x, double& t) {
  const TVertex w = Difference(p, v);
  if (!Coplanar(v, e, p, d, w)) return false;

  // The coordinate pair with the largest determinant; the earlier one on ties.
  enum class Pair { XY, XZ, YZ };
  Pair pair = Pair::XY;
  double det = Det2(e.X, d.X, e.Y, d.Y);
  const double detXZ = Det2(e.X, d.X, e.Z, d.Z);
  if (std::fabs(detXZ) > std::fabs(det)) {
    det = detXZ;
    pair = Pair::XZ;
  }
  const double detYZ = Det2(e.Y, d.Y, e.Z, d.Z);
  if (std::fabs(detYZ) > std::fabs(det)) {
    det = detYZ;
    pair = Pair::YZ;
  }
  if (std::fabs(det) <= kParallelTolerance) return false;

  double numerator = 0;
  switch (pair) {
    case Pair::XY:
      numerator = w.X * d.Y - w.Y * d.X;
      break;
    case Pair::XZ:
      numerator = w.X * d.Z - w.Z * d.X;
      break;
    case Pair::YZ:
      numerator = w.Y * d.Z - w.Z * d.Y;
      break;
  }
  t = numerator * (1 / det);
  if (-kSnapZero < t && t < kSnapZero) t = 0;
  if (kSnapOneLow < t && t < kSnapOneHigh) t = 1;
  x = AddVertex(ScaleVertex(e, t), v);
  return true;
}

int32_t SplitPolygon(TPolygonList& polygons, int32_t i, const TPolygon& b,
                     TPlaneTolerance tolerance, TVertexList* replaced) {
  // B may live in polygons: take what is needed of it before anything moves.
  const TVertex b0 = b.Vertices[0];
  const TVertex nb = b.Normal;
  const TVertexList& v = polygons[i].Vertices;

  // Where rounding stays below the fixed tolerances for every vertex, the
  // line cut tells on the plane from off it; elsewhere only the vertex sides
  // can.
  TCut cut;
  int32_t result = kSplitNoCut;
  if (tolerance == TPlaneTolerance::RoundingAware) {
    const TNodePlane plane = NodePlaneOf(b);
    const bool roundingReachesTolerance = std::any_of(v.begin(), v.end(), [&](const TVertex& p) {
      return RoundingDistance(plane, p) > kSideTolerance;
    });
    result =
        roundingReachesTolerance ? CutAtVertexSides(v, plane, cut) : CutAlongLine(v, b0, nb, cut);
  } else {
    result = CutAlongLine(v, b0, nb, cut);
  }
  if (result != kSplitMade) return result;
  // A part that is the polygon itself would be cut the same way on every
  // later pass, without end.
  if (SameVertices(cut.Remainder, v) || SameVertices(cut.Piece, v)) return kSplitNoCut;

  TPolygon piece;
  piece.Vertices = std::move(cut.Piece);
  piece.Normal = polygons[i].Normal;
  piece.R = polygons[i].R;
  piece.G = polygons[i].G;
  piece.B = polygons[i].B;
  piece.Alpha = polygons[i].Alpha;
  // Appended first: if that runs out of memory, nothing has changed. The
  // append may move the list, so v is not used after it.
  polygons.push_back(std::move(piece));
  if (replaced) *replaced = std::move(polygons[i].Vertices);
  polygons[i].Vertices = std::move(cut.Remainder);
  return kSplitMade;
}
