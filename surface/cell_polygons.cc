#include "surface/cell_polygons.h"

#include "exact/big_int.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// A + B as a new point.
TBVertex Plus(const TBVertex& a, const TBVertex& b) {
  TBVertex d = a;
  AddBVertex(d, b);
  return d;
}

}  // namespace

TBVertexList GeneratorsToVertices(TBVectorList& generators) {
  TBVertexList points(generators.size());
  size_t count = 0;
  for (TBVector& g : generators) {
    if (BVectorToBVertex(g, points[count])) ++count;
  }
  points.resize(count);
  return points;
}

void CrossBVertex(const TBVertex& a, const TBVertex& b, TBVertex& d) {
  TBruch t;
  TBVertex r;
  mpq_mul(r.X.Raw(), a.Y.Raw(), b.Z.Raw());
  mpq_mul(t.Raw(), a.Z.Raw(), b.Y.Raw());
  r.X.Subtract(t);
  mpq_mul(r.Y.Raw(), a.Z.Raw(), b.X.Raw());
  mpq_mul(t.Raw(), a.X.Raw(), b.Z.Raw());
  r.Y.Subtract(t);
  mpq_mul(r.Z.Raw(), a.X.Raw(), b.Y.Raw());
  mpq_mul(t.Raw(), a.Y.Raw(), b.X.Raw());
  r.Z.Subtract(t);
  d = std::move(r);
}

namespace {

// The offsets Pk - P0 of a plane polygon in the two coordinates U, V that
// with the third, C, make a right-handed cycle, as integers over one common
// denominator: for offsets in the plane, the sign of N . (a x b) is the sign
// of N's component C times that of a_U b_V - a_V b_U, two products instead
// of the six products of the triple product.
class TPlaneOffsets {
public:
  TPlaneOffsets(const TBVertexList& points, int axisC) {
    const size_t n = points.size();
    const int u = (axisC + 1) % 3, v = (axisC + 2) % 3;
    std::vector<TBruch> du(n), dv(n);
    TBigInt lcm(1);
    for (size_t k = 1; k < n; ++k) {
      mpq_sub(du[k].Raw(), Coord(points[k], u).Raw(), Coord(points[0], u).Raw());
      mpq_sub(dv[k].Raw(), Coord(points[k], v).Raw(), Coord(points[0], v).Raw());
      mpz_lcm(lcm.Raw(), lcm.Raw(), mpq_denref(du[k].Raw()));
      mpz_lcm(lcm.Raw(), lcm.Raw(), mpq_denref(dv[k].Raw()));
    }
    big_.resize(2 * n);
    TBigInt t;
    for (size_t k = 1; k < n; ++k) {
      for (int c = 0; c < 2; ++c) {
        const mpq_srcptr q = (c == 0 ? du[k] : dv[k]).Raw();
        mpz_divexact(t.Raw(), lcm.Raw(), mpq_denref(q));
        mpz_mul(big_[2 * k + c].Raw(), t.Raw(), mpq_numref(q));
        small_ &= mpz_cmpabs_ui(big_[2 * k + c].Raw(), kSmallLimit) < 0;
      }
    }
    if (small_) {
      smallValues_.resize(2 * n);
      for (size_t k = 2; k < 2 * n; ++k) smallValues_[k] = mpz_get_si(big_[k].Raw());
    }
  }

  // The sign of a_U b_V - a_V b_U for the offsets of points A and B.
  int CrossSign(size_t a, size_t b) {
    if (small_) {
      const __int128 l = static_cast<__int128>(smallValues_[2 * a]) * smallValues_[2 * b + 1];
      const __int128 r = static_cast<__int128>(smallValues_[2 * a + 1]) * smallValues_[2 * b];
      return l > r ? 1 : (l < r ? -1 : 0);
    }
    mpz_mul(l_.Raw(), big_[2 * a].Raw(), big_[2 * b + 1].Raw());
    mpz_mul(r_.Raw(), big_[2 * a + 1].Raw(), big_[2 * b].Raw());
    const int c = mpz_cmp(l_.Raw(), r_.Raw());
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
  }

private:
  static const TBruch& Coord(const TBVertex& p, int axis) {
    return axis == 0 ? p.X : (axis == 1 ? p.Y : p.Z);
  }
  // Below 2^62 the products fit 128 bits.
  static constexpr unsigned long kSmallLimit = 1ul << 62;

  bool small_ = true;
  std::vector<TBigInt> big_;
  std::vector<int64_t> smallValues_;
  TBigInt l_, r_;
};

}  // namespace

// Inserting the points one by one makes up to n^2/2 determinants. For the extreme
// points of a convex polygon its result is the one cyclic order that starts
// with P0 and runs counter-clockwise about N; here the other points are
// sorted into that order directly: seen from P0 they all lie within less
// than a half turn, so B follows A exactly when N . ((A - P0) x (B - P0)) > 0.
void OrderPolygonVertices(TBVertexList& points) {
  const size_t n = points.size();
  if (n <= 2) return;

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
  // All points on one line: every determinant of the insertion is zero and
  // it keeps the input order.
  if (IsZeroBVertex(normal)) return;

  const int axisC = !normal.Z.IsZero() ? 2 : (!normal.Y.IsZero() ? 1 : 0);
  const int normalSign = (axisC == 2 ? normal.Z : (axisC == 1 ? normal.Y : normal.X)).Sign();
  TPlaneOffsets offsets(points, axisC);
  std::vector<size_t> order(n - 1);
  for (size_t k = 1; k < n; ++k) order[k - 1] = k;
  // Stable: a deterministic result even for points that are not in convex
  // position (the double description never gives such).
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t p, size_t q) { return normalSign * offsets.CrossSign(p, q) > 0; });
  TBVertexList result;
  result.reserve(n);
  result.push_back(std::move(points[0]));
  for (size_t k : order) result.push_back(std::move(points[k]));
  points = std::move(result);
}
