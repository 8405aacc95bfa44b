#include "view/polygon_split.h"

#include "tests/unit/view/geometry_test_util.h"
#include "view/rotation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace geometry_test;

/// The square (0,0,0), (2,0,0), (2,2,0), (0,2,0).
TPolygon Square() {
  TPolygon p = MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  p.R = 0.25;
  p.G = 0.5;
  p.B = 0.75;
  p.Alpha = 0.3;
  return p;
}

/// A node polygon seen by SplitPolygon: its first vertex and its normal.
TPolygon Node(TVertex b0, TVertex nb) {
  TPolygon b;
  b.Vertices = {b0};
  b.Normal = nb;
  return b;
}

void ExpectVertices(const TVertexList& actual, const TVertexList& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_TRUE(Same(actual[k], expected[k]))
        << k << ": " << actual[k].X << " " << actual[k].Y << " " << actual[k].Z;
  }
}

TEST(Det2AndTripleProduct, Values) {
  EXPECT_EQ(Det2(3, 5, 7, 11), 3 * 11 - 5 * 7);
  EXPECT_EQ(TripleProduct({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1);
  EXPECT_EQ(TripleProduct({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), -1);
  EXPECT_EQ(TripleProduct({1, 2, 3}, {4, 5, 6}, {7, 8, 9}), 0);
  EXPECT_EQ(TripleProduct({2, 0, 1}, {1, 3, 0}, {0, 1, 4}), 2 * 3 * 4 + 1 * 1 * 1);
  EXPECT_TRUE(Same(AddVertex(ScaleVertex({1, -2, 3}, -1), {4, 4, 4}), {3, 6, 1}));
}

TEST(IntersectPlanes, BranchesAndParallel) {
  TVertex p, d;
  // |d1| large: the line is found along e1.
  ASSERT_TRUE(IntersectPlanes({1, 0, 0}, {1, 0, 0}, {-2, 0, 0}, {0, 2, 0}, p, d));
  EXPECT_TRUE(Same(p, {0, 0, 0}));
  EXPECT_EQ(d.X, 0);
  EXPECT_EQ(d.Y, 2);
  EXPECT_EQ(d.Z, 0);
  // e1 lies in the node plane (d1 = 0): the line runs along e1.
  ASSERT_TRUE(IntersectPlanes({0, 1, 0}, {0, 3, 0}, {5, 0, 0}, {0, -1, 1}, p, d));
  EXPECT_TRUE(Same(p, {0, 0, 3}));
  EXPECT_TRUE(Same(d, {5, 0, 0}));
  // Both dot products at most 1e-6: parallel planes.
  EXPECT_FALSE(IntersectPlanes({0, 0, 1}, {0, 0, 5}, {1, 0, 1e-6}, {0, 1, -1e-6}, p, d));
  EXPECT_TRUE(IntersectPlanes({0, 0, 1}, {0, 0, 5}, {1, 0, 2e-6}, {0, 1, 0}, p, d));
}

TEST(IntersectEdgeWithLine, ParametersAndSnapping) {
  // The line x = 1 in the plane z = 0; edges along x from (0, y, 0).
  const TVertex p{1, 0, 0}, d{0, 2, 0};
  struct Case {
    TVertex v, e;
    bool ok;
    double t;
  };
  const Case cases[] = {
      {{0, 0, 0}, {2, 0, 0}, true, 0.5},
      {{1, 5, 0}, {3, 0, 0}, true, 0},                    // starts on the line
      {{0, 1, 0}, {1, 0, 0}, true, 1},                    // ends on the line
      {{1 - 0.99999995, 0, 0}, {1, 0, 0}, true, 1},       // 0.99999995 snaps to 1
      {{1 + 0.00000005, 0, 0}, {1, 0, 0}, true, 0},       // -0.00000005 snaps to 0
      {{1 - 0.999999, 0, 0}, {1, 0, 0}, true, 0.999999},  // outside the snap band
      {{0, 0, 0}, {0, 3, 0}, false, 0},                   // parallel to the line
      {{0, 0, 1}, {2, 0, 0}, false, 0},                   // skew: not coplanar
  };
  for (const Case& c : cases) {
    TVertex x;
    double t = -99;
    const bool ok = IntersectEdgeWithLine(c.v, c.e, p, d, x, t);
    ASSERT_EQ(ok, c.ok) << c.v.X << " " << c.v.Y << " " << c.v.Z;
    if (!ok) continue;
    EXPECT_NEAR(t, c.t, 1e-15) << c.v.X;
    if (c.t == 0 || c.t == 1) {
      EXPECT_EQ(t, c.t) << c.v.X;
    }
    EXPECT_TRUE(Near(x, {c.v.X + t * c.e.X, c.v.Y + t * c.e.Y, c.v.Z + t * c.e.Z}, 0));
  }
  // The snap bounds are strict: t = 1e-7 stays.
  TVertex x;
  double t = 0;
  ASSERT_TRUE(IntersectEdgeWithLine({-1, 0, 0}, {2e7, 0, 0}, p, d, x, t));
  EXPECT_NEAR(t, 1e-7, 1e-22);
  EXPECT_NE(t, 0);
}

TEST(IntersectEdgeWithLine, PicksTheLargestCoordinatePair) {
  // Edge and line in the plane x = 0: only the pair (y, z) has a determinant.
  TVertex x;
  double t = 0;
  ASSERT_TRUE(IntersectEdgeWithLine({0, 0, 0}, {0, 4, 0}, {0, 1, -3}, {0, 0, 1}, x, t));
  EXPECT_EQ(t, 0.25);
  EXPECT_TRUE(Same(x, {0, 1, 0}));
  // Plane y = 0: the pair (x, z).
  ASSERT_TRUE(IntersectEdgeWithLine({0, 0, 0}, {0, 0, 8}, {5, 0, 2}, {1, 0, 0}, x, t));
  EXPECT_EQ(t, 0.25);
  EXPECT_TRUE(Same(x, {0, 0, 2}));
}

TEST(SplitPolygon, CentreCut) {
  TPolygonList polygons = {Square()};
  ASSERT_EQ(SplitPolygon(polygons, 0, Node({1, 0, 0}, {1, 0, 0}), TPlaneTolerance::RoundingAware),
            kSplitMade);
  ASSERT_EQ(polygons.size(), 2u);
  ExpectVertices(polygons[0].Vertices, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}});
  ExpectVertices(polygons[1].Vertices, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}});
  // Both parts keep the normal, colour and alpha of the square.
  const TPolygon square = Square();
  for (const TPolygon& part : polygons) {
    EXPECT_TRUE(Same(part.Normal, square.Normal));
    EXPECT_EQ(part.R, square.R);
    EXPECT_EQ(part.G, square.G);
    EXPECT_EQ(part.B, square.B);
    EXPECT_EQ(part.Alpha, square.Alpha);
  }
}

TEST(SplitPolygon, DiagonalCutThroughTwoVertices) {
  TPolygonList polygons = {Square()};
  ASSERT_EQ(SplitPolygon(polygons, 0, Node({0, 0, 0}, {1, -1, 0}), TPlaneTolerance::RoundingAware),
            kSplitMade);
  ASSERT_EQ(polygons.size(), 2u);
  ExpectVertices(polygons[1].Vertices, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  ExpectVertices(polygons[0].Vertices, {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}});
}

TEST(SplitPolygon, CutThroughOneVertexAndAnEdge) {
  // Through V1 = (2, 0, 0) and the middle of the edge V2 -> V3.
  TPolygonList polygons = {Square()};
  ASSERT_EQ(SplitPolygon(polygons, 0, Node({2, 0, 0}, {2, 1, 0}), TPlaneTolerance::RoundingAware),
            kSplitMade);
  ExpectVertices(polygons[1].Vertices, {{2, 0, 0}, {2, 2, 0}, {1, 2, 0}});
  ExpectVertices(polygons[0].Vertices, {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {0, 2, 0}});
}

TEST(SplitPolygon, NoUsableCutLeavesEverythingAsItWas) {
  // A U-shaped (non-convex) planar polygon: the line y = 1 crosses it four times.
  const TPolygon u = MakePolygon(
      {{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {2, 2, 0}, {2, 1.5, 0}, {1, 1.5, 0}, {1, 2, 0}, {0, 2, 0}});
  struct Case {
    const char* name;
    TPolygon a;
    TPolygon b;
  };
  const Case cases[] = {
      {"parallel planes", Square(), Node({0, 0, 5}, {0, 0, 1})},
      {"nearly parallel planes", Square(), Node({0, 0, 5}, {2e-7, 2e-7, 1})},
      {"line misses", Square(), Node({5, 0, 0}, {1, 0, 0})},
      {"line touches one corner", Square(), Node({0, 0, 0}, {1, 1, 0})},
      {"four crossings", u, Node({0, 1.75, 0}, {0, 1, 0})},
  };
  for (const Case& c : cases) {
    TPolygonList polygons = {c.a};
    EXPECT_EQ(SplitPolygon(polygons, 0, c.b, TPlaneTolerance::RoundingAware), kSplitNoCut)
        << c.name;
    ASSERT_EQ(polygons.size(), 1u) << c.name;
    ExpectVertices(polygons[0].Vertices, c.a.Vertices);
  }
}

TEST(SplitPolygon, RemainderTooSmall) {
  // The cut meets edge 0 at t = 5e-8 (snapped to 0, so at V0) and the closing
  // edge at t = 0.9: the remainder would be V0 and one crossing.
  const TPolygon a = MakePolygon({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}});
  TPolygonList polygons = {a};
  EXPECT_EQ(SplitPolygon(polygons, 0, Node({1e-6, 0, 0}, {200, 1e-4, 0}),
                         TPlaneTolerance::RoundingAware),
            kSplitRemainderTooSmall);
  ASSERT_EQ(polygons.size(), 1u);
  ExpectVertices(polygons[0].Vertices, a.Vertices);
}

TEST(SplitPolygon, NodeMayBeAnElementOfTheList) {
  // Appending may move the list; the node is read before that.
  TPolygonList polygons = {MakePolygon({{1, 0, 0}, {1, 2, 0}, {1, 2, 2}, {1, 0, 2}}), Square()};
  polygons.shrink_to_fit();
  ASSERT_EQ(SplitPolygon(polygons, 1, polygons[0], TPlaneTolerance::RoundingAware), kSplitMade);
  ASSERT_EQ(polygons.size(), 3u);
  ExpectVertices(polygons[1].Vertices, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}});
  ExpectVertices(polygons[2].Vertices, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}});
}

TEST(SplitPolygon, CutsAfterARotationByAnUnevenAngle) {
  // The centre cut of the square, with square and node turned by the same
  // rotation: rounding leaves the edge and the cut line slightly apart, and
  // the cut must still be made.
  int withResidue = 0;
  for (double degrees : {0.2, 1.0, 17.3, 33.0, 45.0, 71.9, 123.4, 200.0, 311.7}) {
    const TMatrix m =
        RotationMatrix(degrees, 0.26726124191242440, 0.53452248382484879, 0.80178372573727319);
    TPolygon node = MakePolygon({{1, 0, 0}, {1, 2, 0}, {1, 2, 2}, {1, 0, 2}});
    TPolygonList polygons = {node, Square()};
    TVertex rotation[3];
    RotateScene(m, polygons, rotation);

    // Count the edges whose triple product is not exactly zero.
    const TVertexList& v = polygons[1].Vertices;
    const TVertex b0 = polygons[0].Vertices[0];
    TVertex p, d;
    ASSERT_TRUE(IntersectPlanes(polygons[0].Normal, AddVertex(ScaleVertex(b0, -1), v[1]),
                                AddVertex(ScaleVertex(v[1], -1), v[0]),
                                AddVertex(ScaleVertex(v[1], -1), v[2]), p, d));
    p = AddVertex(p, b0);
    for (std::size_t j : {0u, 2u}) {
      const TVertex e = AddVertex(ScaleVertex(v[j], -1), v[j + 1]);
      if (TripleProduct(e, d, AddVertex(ScaleVertex(v[j], -1), p)) != 0) ++withResidue;
    }

    ASSERT_EQ(SplitPolygon(polygons, 1, polygons[0], TPlaneTolerance::RoundingAware), kSplitMade)
        << degrees;
    ASSERT_EQ(polygons.size(), 3u);
    const TVertexList remainder = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    const TVertexList piece = {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}};
    ASSERT_EQ(polygons[1].Vertices.size(), 4u);
    ASSERT_EQ(polygons[2].Vertices.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_TRUE(Near(polygons[1].Vertices[k], Apply(m, remainder[k]), 1e-12)) << degrees;
      EXPECT_TRUE(Near(polygons[2].Vertices[k], Apply(m, piece[k]), 1e-12)) << degrees;
    }
  }
  EXPECT_GT(withResidue, 0);  // the exact test would have refused these cuts
}

TEST(SplitPolygon, DiagonalCutAfterRotationAwayFromTheOrigin) {
  // The cut runs through two vertices; after turning, the cut line's anchor
  // lies within rounding of V0, so the test must not judge coplanarity
  // relative to the (tiny) distance between them alone.
  const TVertex o{10.5, -20.25, 30.125};
  for (double degrees : {0.2, 7.7, 33.0, 71.9, 123.4, 311.7}) {
    const TMatrix m = RotationMatrix(degrees, 0.48, 0.6, 0.64);
    TPolygon square = MakePolygon(
        {{o.X, o.Y, o.Z}, {o.X + 2, o.Y, o.Z}, {o.X + 2, o.Y + 2, o.Z}, {o.X, o.Y + 2, o.Z}});
    TPolygon node = MakePolygon({{o.X, o.Y, o.Z}, {o.X, o.Y, o.Z + 1}, {o.X + 2, o.Y + 2, o.Z}});
    TPolygonList polygons = {node, square};
    TVertex rotation[3];
    RotateScene(m, polygons, rotation);
    const TVertexList turned = polygons[1].Vertices;
    ASSERT_EQ(SplitPolygon(polygons, 1, polygons[0], TPlaneTolerance::RoundingAware), kSplitMade)
        << degrees;
    ASSERT_EQ(polygons.size(), 3u);
    ASSERT_EQ(polygons[2].Vertices.size(), 3u) << degrees;
    ASSERT_EQ(polygons[1].Vertices.size(), 3u) << degrees;
    EXPECT_TRUE(Near(polygons[2].Vertices[0], turned[0], 1e-12));
    EXPECT_TRUE(Near(polygons[2].Vertices[1], turned[1], 1e-12));
    EXPECT_TRUE(Near(polygons[2].Vertices[2], turned[2], 1e-12));
    EXPECT_TRUE(Near(polygons[1].Vertices[0], turned[0], 1e-12));
    EXPECT_TRUE(Near(polygons[1].Vertices[1], turned[2], 1e-12));
    EXPECT_TRUE(Near(polygons[1].Vertices[2], turned[3], 1e-12));
  }
}

}  // namespace
