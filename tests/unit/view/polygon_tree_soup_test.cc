// Invariants of the ordering tree on random polygon soups: valid unique
// indices, and a far-to-near walk for every pair the tree could separate.
#include "view/polygon_tree.h"

#include "scene/state.h"
#include "view/view_state.h"
#include "tests/unit/view/geometry_test_util.h"
#include "view/rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace geometry_test;

/// A random convex planar polygon of 3 to 6 vertices around a random centre.
TPolygon RandomConvexPolygon(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> coord(-10, 10), unit(-1, 1), size(0.5, 6);
  const TVertex c{coord(rng), coord(rng), coord(rng)};
  // Two orthonormal directions spanning the plane.
  TVertex n{unit(rng), unit(rng), unit(rng)};
  const TVertex helper = std::fabs(n.X) < 0.5 ? TVertex{1, 0, 0} : TVertex{0, 1, 0};
  TVertex u{n.Y * helper.Z - n.Z * helper.Y, n.Z * helper.X - n.X * helper.Z,
            n.X * helper.Y - n.Y * helper.X};
  const double lu = std::sqrt(u.X * u.X + u.Y * u.Y + u.Z * u.Z);
  u = {u.X / lu, u.Y / lu, u.Z / lu};
  TVertex w{n.Y * u.Z - n.Z * u.Y, n.Z * u.X - n.X * u.Z, n.X * u.Y - n.Y * u.X};
  const double lw = std::sqrt(w.X * w.X + w.Y * w.Y + w.Z * w.Z);
  w = {w.X / lw, w.Y / lw, w.Z / lw};
  const int count = 3 + static_cast<int>(rng() % 4);
  const double ru = size(rng), rw = size(rng);
  std::vector<double> angles;
  std::uniform_real_distribution<double> angle(0, 2 * M_PI);
  for (int k = 0; k < count; ++k) angles.push_back(angle(rng));
  std::sort(angles.begin(), angles.end());
  TPolygon p;
  for (double a : angles) {
    const double cu = ru * std::cos(a), cw = rw * std::sin(a);
    p.Vertices.push_back(
        {c.X + cu * u.X + cw * w.X, c.Y + cu * u.Y + cw * w.Y, c.Z + cu * u.Z + cw * w.Z});
  }
  p.Normal = NormalOf(p.Vertices);
  p.Alpha = 0.5;
  return p;
}

/// The z of polygon P's plane above (x, y).
double PlaneZ(const TPolygon& p, double x, double y) {
  const TVertex& v0 = p.Vertices[0];
  const TVertex& n = p.Normal;
  return v0.Z - (n.X * (x - v0.X) + n.Y * (y - v0.Y)) / n.Z;
}

/// 2D points of a projection.
struct TPoint2 {
  double X, Y;
};

/// P's projection to the xy plane in counter-clockwise order.
std::vector<TPoint2> Projection(const TPolygon& p) {
  std::vector<TPoint2> out;
  for (const TVertex& v : p.Vertices) out.push_back({v.X, v.Y});
  double area = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const TPoint2& a = out[k];
    const TPoint2& b = out[(k + 1) % out.size()];
    area += a.X * b.Y - b.X * a.Y;
  }
  if (area < 0) std::reverse(out.begin(), out.end());
  return out;
}

/// Signed area of a 2D polygon.
double Area(const std::vector<TPoint2>& poly) {
  double area = 0;
  for (std::size_t k = 0; k < poly.size(); ++k) {
    const TPoint2& a = poly[k];
    const TPoint2& b = poly[(k + 1) % poly.size()];
    area += a.X * b.Y - b.X * a.Y;
  }
  return area / 2;
}

/// The part of the convex Subject inside the convex counter-clockwise Clip.
std::vector<TPoint2> ClipConvex(std::vector<TPoint2> subject, const std::vector<TPoint2>& clip) {
  for (std::size_t k = 0; k < clip.size() && !subject.empty(); ++k) {
    const TPoint2 a = clip[k], b = clip[(k + 1) % clip.size()];
    auto side = [&](const TPoint2& p) {
      return (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
    };
    std::vector<TPoint2> out;
    for (std::size_t m = 0; m < subject.size(); ++m) {
      const TPoint2 p = subject[m], q = subject[(m + 1) % subject.size()];
      const double sp = side(p), sq = side(q);
      if (sp >= 0) out.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        out.push_back({p.X + t * (q.X - p.X), p.Y + t * (q.Y - p.Y)});
      }
    }
    subject = std::move(out);
  }
  return subject;
}

/// Nodes of the tree with the polygons of their Back and Front subtrees.
struct TNodeSides {
  int32_t Index;
  std::vector<int32_t> Back, Front;
};

/// Collects the subtree indices of every node (recursion is fine here).
std::vector<int32_t> Collect(const TPolygonTree& node, std::vector<TNodeSides>& nodes) {
  if (!node) return {};
  std::vector<int32_t> back = Collect(node->Back, nodes);
  std::vector<int32_t> front = Collect(node->Front, nodes);
  nodes.push_back({node->Index, back, front});
  std::vector<int32_t> all = back;
  all.push_back(node->Index);
  all.insert(all.end(), front.begin(), front.end());
  return all;
}

/// Checks the tree over Polygons; returns the number of pairs compared.
int CheckTreeInvariants() {
  const std::vector<int32_t> order = [] {
    std::vector<int32_t> o;
    WalkPolygonTree(PolygonTree, [&](int32_t i) { o.push_back(i); });
    return o;
  }();
  // Every polygon is in the tree (no soup here gives a too-small remainder),
  // every index valid and unique.
  EXPECT_EQ(order.size(), Polygons.size());
  std::vector<int> seen(Polygons.size(), 0);
  for (int32_t i : order) {
    EXPECT_GE(i, 0);
    EXPECT_LT(static_cast<std::size_t>(i), Polygons.size());
    if (i < 0 || static_cast<std::size_t>(i) >= Polygons.size()) return 0;
    EXPECT_EQ(++seen[i], 1) << "index " << i << " twice";
  }

  // Every node's Front subtree lies in front of its plane; a polygon in a
  // Back subtree that is not behind it crossed uncut and is left out below.
  std::vector<TNodeSides> nodes;
  Collect(PolygonTree, nodes);
  std::vector<bool> uncut(Polygons.size(), false);
  for (const TNodeSides& n : nodes) {
    for (int32_t f : n.Front) EXPECT_TRUE(PolygonInFront(Polygons[f], Polygons[n.Index]));
    for (int32_t b : n.Back) {
      if (!PolygonBehind(Polygons[b], Polygons[n.Index])) uncut[b] = true;
    }
  }

  // Far to near: no polygon hides, along the view axis, one drawn after it.
  int compared = 0;
  for (std::size_t a = 0; a < order.size(); ++a) {
    const TPolygon& p = Polygons[order[a]];
    if (uncut[order[a]] || std::fabs(p.Normal.Z) < 1e-3) continue;
    const std::vector<TPoint2> pp = Projection(p);
    for (std::size_t b = a + 1; b < order.size(); ++b) {
      const TPolygon& q = Polygons[order[b]];
      if (uncut[order[b]] || std::fabs(q.Normal.Z) < 1e-3) continue;
      const std::vector<TPoint2> overlap = ClipConvex(pp, Projection(q));
      if (overlap.size() < 3 || Area(overlap) < 1e-6) continue;
      ++compared;
      for (const TPoint2& o : overlap) {
        EXPECT_LE(PlaneZ(p, o.X, o.Y), PlaneZ(q, o.X, o.Y) + 1e-5)
            << "polygon " << order[a] << " hides " << order[b];
      }
    }
  }
  return compared;
}

TEST(PolygonTreeSoup, RandomSoupsAreOrderedFarToNear) {
  int compared = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    ResetViewState();
    std::mt19937_64 rng(seed);
    const int count = 10 + static_cast<int>(seed * 5);
    for (int k = 0; k < count; ++k) Polygons.push_back(RandomConvexPolygon(rng));
    RebuildPolygonTree();
    EXPECT_GT(Polygons.size(), static_cast<std::size_t>(count)) << "a soup this dense needs cuts";
    compared += CheckTreeInvariants();
    // Drag steps: turn, rebuild over the cut polygons, check again.
    for (int step = 0; step < 3; ++step) {
      RotateScene(RotationMatrix(11.0 + 7 * step, 0.36, 0.48, 0.8));
      RebuildTurnedPolygonTree();
      compared += CheckTreeInvariants();
    }
  }
  EXPECT_GT(compared, 1000);
  ResetViewState();
}

/// Two crossing triangulated height-field sheets sharing edges and vertices,
/// as the faces of a computed surface do: z = f(x, y) and x = g(y, z).
TPolygonList CrossingSheets(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> height(-1.5, 1.5);
  constexpr int kCells = 5;
  constexpr double kStep = 4;
  double f[kCells + 1][kCells + 1], g[kCells + 1][kCells + 1];
  for (auto& row : f)
    for (double& h : row) h = height(rng);
  for (auto& row : g)
    for (double& h : row) h = height(rng);
  TPolygonList mesh;
  auto add = [&](TVertex a, TVertex b, TVertex c) { mesh.push_back(MakePolygon({a, b, c})); };
  const double o = -kCells * kStep / 2;
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      const double x0 = o + i * kStep, x1 = x0 + kStep, y0 = o + j * kStep, y1 = y0 + kStep;
      add({x0, y0, f[i][j]}, {x1, y0, f[i + 1][j]}, {x1, y1, f[i + 1][j + 1]});
      add({x0, y0, f[i][j]}, {x1, y1, f[i + 1][j + 1]}, {x0, y1, f[i][j + 1]});
      add({g[i][j], x0, y0}, {g[i + 1][j], x1, y0}, {g[i + 1][j + 1], x1, y1});
      add({g[i][j], x0, y0}, {g[i + 1][j + 1], x1, y1}, {g[i][j + 1], x0, y1});
    }
  return mesh;
}

TEST(PolygonTreeSoup, CutsOfAMeshDoNotDependOnTheViewDirection) {
  // Turning changes no polygon's side of any plane, so the rebuild must make
  // the same cuts whatever the orientation; a coplanarity test that rounding
  // defeats loses cuts (often those through shared vertices) once turned.
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    ResetViewState();
    Polygons = CrossingSheets(seed);
    RebuildPolygonTree();
    const std::size_t unturned = Polygons.size();
    EXPECT_GT(unturned, CrossingSheets(seed).size());
    for (double degrees : {0.2, 9.1, 37.0, 58.3, 101.5, 222.2}) {
      ResetViewState();
      Polygons = CrossingSheets(seed);
      RotateScene(RotationMatrix(degrees, 0.36, 0.48, 0.8));
      RebuildTurnedPolygonTree();
      EXPECT_EQ(Polygons.size(), unturned) << "seed " << seed << ", " << degrees << " degrees";
      CheckTreeInvariants();
    }
  }
  ResetViewState();
}

/// The polygons of polygon text file lines "n; <x; y; z>; ...; r; g; b;
/// alpha", each with its computed normal.
TPolygonList PolygonsOfText(const std::string& text) {
  TPolygonList polygons;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    TVertexList vertices;
    for (std::size_t open = line.find('<'); open != std::string::npos;
         open = line.find('<', open + 1)) {
      const char* p = line.c_str() + open + 1;
      char* end = nullptr;
      TVertex v;
      v.X = std::strtod(p, &end);
      v.Y = std::strtod(end + 1, &end);
      v.Z = std::strtod(end + 1, &end);
      vertices.push_back(v);
    }
    if (vertices.empty()) continue;
    TPolygon polygon;
    polygon.Vertices = vertices;
    polygon.Normal = NormalOf(vertices);
    polygon.Alpha = 1;
    polygons.push_back(polygon);
  }
  return polygons;
}

/// The most pieces a build can end with over Count convex polygons when no
/// plane cuts a polygon twice: the pieces of a polygon keep its plane, so
/// polygon k is cut by at most the k planes before it, and k planes cut a
/// convex polygon into at most 1 + k + k(k - 1)/2 parts.
std::size_t MostPieces(std::size_t count) {
  std::size_t most = 0;
  for (std::size_t k = 0; k < count; ++k) most += 1 + k + k * (k - 1) / 2;
  return most;
}

/// A coordinate of a hostile soup: moderate, or up to 1e5, or tiny, or 0.
double HostileCoordinate(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double sign = unit(rng) < 0.5 ? -1 : 1;
  const double kind = unit(rng);
  if (kind < 0.35) return sign * std::pow(10.0, 3 + 2 * unit(rng));  // 1e3 to 1e5
  if (kind < 0.5) return sign * std::pow(10.0, -9 + 6 * unit(rng));  // 1e-9 to 1e-3
  if (kind < 0.55) return 0;
  return sign * 20 * unit(rng);
}

/// 3 to 8 triangles and planar quads (trapezoids) with hostile coordinates.
TPolygonList HostileSoup(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  auto point = [&rng] {
    return TVertex{HostileCoordinate(rng), HostileCoordinate(rng), HostileCoordinate(rng)};
  };
  const int count = 3 + static_cast<int>(rng() % 6);
  TPolygonList soup;
  for (int k = 0; k < count; ++k) {
    const TVertex a = point(), b = point(), c = point();
    TPolygon p = MakePolygon({a, b, c});
    if (unit(rng) < 0.4) {
      // The fourth vertex on the parallel to B -> C through A.
      const double l = 0.2 + 1.3 * unit(rng);
      p.Vertices.push_back({a.X + l * (c.X - b.X), a.Y + l * (c.Y - b.Y), a.Z + l * (c.Z - b.Z)});
    }
    soup.push_back(p);
  }
  return soup;
}

/// Checks the tree over Polygons: every polygon of at least three vertices
/// in it once, and every Front subtree in front of its node.
void CheckIndicesAndFronts(const std::string& name) {
  std::vector<TNodeSides> nodes;
  const std::vector<int32_t> all = Collect(PolygonTree, nodes);
  std::vector<int> seen(Polygons.size(), 0);
  for (int32_t i : all) {
    ASSERT_GE(i, 0) << name;
    ASSERT_LT(static_cast<std::size_t>(i), Polygons.size()) << name;
    EXPECT_EQ(++seen[i], 1) << name << ": index " << i << " twice";
  }
  for (const TNodeSides& n : nodes) {
    for (int32_t f : n.Front) {
      EXPECT_TRUE(PolygonInFront(Polygons[f], Polygons[n.Index])) << name << ": " << f;
    }
  }
}

TEST(PolygonTreeSoup, ThreeFlatTrianglesWithLargeCoordinatesEnd) {
  // A polygon text file that the old build cut into pieces without end: at
  // coordinates of 1e4 rounding exceeded the fixed tolerance, so pieces of
  // one triangle were taken as crossing each other's planes.
  const std::string file =
      "3; <-1.7142857142857142; 3.2857142857142856; 3.5714285714285716>; "
      "<-10.428571428571429; -13.428571428571429; 10000>; "
      "<-3.4285714285714284; -10000; -3.2857142857142856>; 0.6; 0.5; 1\n"
      "3; <11.571428571428571; 1.7142857142857142; 3.2857142857142856>; "
      "<-10000; -9.4285714285714288; 10.285714285714286>; "
      "<10000; -10000; -9.5714285714285712>; 0.6; 0.5; 1\n"
      "3; <8; -3.5714285714285716; 10000>; <-10000; 10000; -6.8571428571428568>; "
      "<-9.1428571428571423; 4.5714285714285712; -10000>; 0.6; 0.5; 1\n";
  ResetViewState();
  Polygons = PolygonsOfText(file);
  ASSERT_EQ(Polygons.size(), 3u);
  RebuildPolygonTree();
  EXPECT_GT(Polygons.size(), 3u);  // the triangles do cross
  ASSERT_LE(Polygons.size(), MostPieces(3));
  CheckIndicesAndFronts("three triangles");
  // Drag steps over the pieces add none: turning changes no side.
  const std::size_t built = Polygons.size();
  for (int step = 0; step < 5; ++step) {
    RotateScene(RotationMatrix(0.2 + 31 * step, 0.36, 0.48, 0.8));
    RebuildTurnedPolygonTree();
    EXPECT_EQ(Polygons.size(), built) << "step " << step;
    CheckIndicesAndFronts("three triangles, turned");
  }
  ResetViewState();
}

TEST(PolygonTreeSoup, HostileSoupsEndWithBoundedPieces) {
  // No plane may cut a polygon or its pieces twice: with coordinates of
  // very different sizes, a vertex the side tests take as in a plane must
  // be taken so by the cut, and the cut's new vertices must lie in it.
  std::size_t polygons = 0, pieces = 0;
  for (uint64_t seed = 1; seed <= 5000; ++seed) {
    ResetViewState();
    Polygons = HostileSoup(seed);
    const std::size_t count = Polygons.size();
    RebuildPolygonTree();
    ASSERT_LE(Polygons.size(), MostPieces(count)) << "seed " << seed;
    CheckIndicesAndFronts("seed " + std::to_string(seed));
    polygons += count;
    pieces += Polygons.size();
    if (seed % 10 == 0) {
      // Drag steps: a soup that the fixed tolerance orders may gain pieces
      // cut along rounding noise as it turns, until a fixed build would need
      // more than the most its polygons can be cut into; from then on it is
      // ordered rounding-aware, which adds a piece now and then but keeps
      // the list within twice that most.
      for (int step = 0; step < 10; ++step) {
        RotateScene(RotationMatrix(11.0 + 17 * step, 0.36, 0.48, 0.8));
        RebuildTurnedPolygonTree();
        ASSERT_LE(Polygons.size(), 2 * MostPieces(count)) << "seed " << seed << ", step " << step;
      }
      CheckIndicesAndFronts("seed " + std::to_string(seed) + ", turned");
    }
  }
  EXPECT_GT(pieces, 2 * polygons);  // the soups do cross
  EXPECT_LT(pieces, 4 * polygons);
  ResetViewState();
}

}  // namespace
