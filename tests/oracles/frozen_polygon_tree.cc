#include "tests/oracles/frozen_polygon_tree.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace reference_tree {

namespace {

/// The tolerances and results of the old code.
constexpr double kParallelTolerance = 1e-6;
constexpr double kSnapZero = 1e-7;
constexpr double kSnapOneLow = 0.9999999;
constexpr double kSnapOneHigh = 1.0000001;
constexpr double kCoplanarTolerance = 1e-9;
constexpr int32_t kSplitMade = 0;
constexpr int32_t kSplitRemainderTooSmall = 1;
constexpr int32_t kSplitNoCut = 2;
constexpr double kSideTolerance = 1e-6;

/// a*d - b*c.
double Det2(double a, double b, double c, double d) { return a * d - b * c; }

/// The determinant with rows a, b, c in the old summation order.
double TripleProduct(const TVertex& a, const TVertex& b, const TVertex& c) {
  return a.X * b.Y * c.Z + b.X * c.Y * a.Z + c.X * a.Y * b.Z - a.Z * b.Y * c.X - b.Z * c.Y * a.X -
         c.Z * a.Y * b.X;
}

/// k * src.
TVertex ScaleVertex(const TVertex& src, double k) { return {k * src.X, k * src.Y, k * src.Z}; }

/// a + b.
TVertex AddVertex(const TVertex& a, const TVertex& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }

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

/// The line where the two planes meet.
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

/// Where an edge meets the line, t snapped.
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

/// Smallest vertex count a polygon needs to enter the tree.
constexpr std::size_t kMinTreeVertices = 3;

/// Signed distances of A's vertices from B's plane, B's normal turned toward
/// +z; Test gets each and may stop the scan by returning false.
template <typename Test>
bool AllDistances(const TPolygon& a, const TPolygon& b, Test test) {
  const TVertex& b0 = b.Vertices[0];
  const TVertex& nb = b.Normal;
  const double s = nb.Z >= 0 ? 1.0 : -1.0;
  for (const TVertex& v : a.Vertices) {
    const double d = (v.X - b0.X) * s * nb.X + (v.Y - b0.Y) * s * nb.Y + (v.Z - b0.Z) * s * nb.Z;
    if (!test(d)) return false;
  }
  return true;
}

/// A new leaf for polygon Index.
TPolygonTree MakeNode(std::size_t index) {
  TPolygonTree node = std::make_unique<TPolygonTreeContent>();
  node->Index = static_cast<int32_t>(index);
  return node;
}

/// Every vertex of A in front of B's plane or in it.
bool PolygonInFront(const TPolygon& a, const TPolygon& b) {
  return AllDistances(a, b, [](double d) { return !(d < -kSideTolerance); });
}

/// Every vertex of A behind B's plane or in it.
bool PolygonBehind(const TPolygon& a, const TPolygon& b) {
  return AllDistances(a, b, [](double d) { return !(d > kSideTolerance); });
}

}  // namespace

int32_t SplitPolygon(TPolygonList& polygons, int32_t i, const TPolygon& b) {
  // B may live in polygons: take what is needed of it before anything moves.
  const TVertex b0 = b.Vertices[0];
  const TVertex nb = b.Normal;
  const TVertexList& v = polygons[i].Vertices;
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

  const std::size_t j1 = first.Edge, j2 = second.Edge;
  const std::size_t z2 = second.T == 0 ? 1 : 0;
  if (j2 - j1 + 2 - z2 < 3) return kSplitNoCut;
  const std::size_t z1 = first.T == 0 ? 1 : 0;
  if (n - j2 + j1 + 2 - z1 < 3) return kSplitRemainderTooSmall;

  // The piece: the chain from the first crossing to the second.
  TVertexList piece;
  piece.reserve(j2 - j1 + 2 - z2);
  piece.push_back(first.Point);
  for (std::size_t k = j1 + 1; k <= j2 - z2; ++k) piece.push_back(v[k]);
  piece.push_back(second.Point);

  // The remainder keeps the first vertex.
  TVertexList remainder;
  remainder.reserve(n - j2 + j1 + 2 - z1);
  for (std::size_t k = 0; k <= j1; ++k) remainder.push_back(v[k]);
  if (z1 == 0) remainder.push_back(first.Point);
  remainder.push_back(second.Point);
  for (std::size_t k = j2 + 1; k < n; ++k) remainder.push_back(v[k]);

  TPolygon cut;
  cut.Vertices = std::move(piece);
  cut.Normal = polygons[i].Normal;
  cut.R = polygons[i].R;
  cut.G = polygons[i].G;
  cut.B = polygons[i].B;
  cut.Alpha = polygons[i].Alpha;
  polygons[i].Vertices = std::move(remainder);  // v is not used after this
  polygons.push_back(std::move(cut));
  return kSplitMade;
}

namespace {

/// Inserts polygons[i] below Root. Returns false when the polygon was cut:
/// polygons[i] then holds the remainder and must be inserted again.
bool InsertPolygon(TPolygonList& polygons, std::size_t i, TPolygonTreeContent& root) {
  TPolygonTreeContent* cur = &root;
  for (;;) {
    // Reached through indices only: a cut appends to polygons.
    const TPolygon& a = polygons[i];
    const TPolygon& b = polygons[cur->Index];
    TPolygonTree* next = nullptr;
    if (PolygonInFront(a, b)) {
      next = &cur->Front;
    } else if (PolygonBehind(a, b)) {
      next = &cur->Back;
    } else {
      const int32_t r = SplitPolygon(polygons, static_cast<int32_t>(i), b);
      if (r == kSplitMade) return false;
      if (r == kSplitRemainderTooSmall) return true;  // stays out of the tree
      next = &cur->Back;                              // crosses, but uncut
    }
    if (!*next) {
      *next = MakeNode(i);
      return true;
    }
    cur = next->get();
  }
}

}  // namespace

void BuildPolygonTree(TPolygonList& polygons, TPolygonTree& root) {
  std::size_t i = 0;
  while (i < polygons.size() && polygons[i].Vertices.size() < kMinTreeVertices) ++i;
  if (i == polygons.size()) return;
  root = MakeNode(i);
  // The length is read anew for every insertion: cut-off pieces are appended
  // and inserted in their turn.
  for (++i; i < polygons.size();) {
    if (polygons[i].Vertices.size() < kMinTreeVertices) {
      ++i;
      continue;
    }
    if (InsertPolygon(polygons, i, *root)) ++i;
  }
}

std::vector<int32_t> WalkOrder(const TPolygonTree& root) {
  std::vector<int32_t> order;
  std::vector<const TPolygonTreeContent*> pending;
  const TPolygonTreeContent* node = root.get();
  while (node || !pending.empty()) {
    while (node) {
      pending.push_back(node);
      node = node->Back.get();
    }
    node = pending.back();
    pending.pop_back();
    order.push_back(node->Index);
    node = node->Front.get();
  }
  return order;
}

}  // namespace reference_tree
