#include "surface/cell_polygons.h"

#include "tests/unit/surface/cells_test_util.h"
#include "tests/oracles/insertion_vertex_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using cells_test::Term;
using cells_test::Texts;
using Strings = std::vector<std::string>;

namespace {

const auto P = cells_test::Point;

// A - B as a new point.
TBVertex Minus(const TBVertex& a, const TBVertex& b) {
  TBVertex d = a;
  d.X.Subtract(b.X);
  d.Y.Subtract(b.Y);
  d.Z.Subtract(b.Z);
  return d;
}

// A = B.
bool Same(const TBVertex& a, const TBVertex& b) { return IsZeroBVertex(Minus(a, b)); }

// Every three cyclically consecutive points turn the same way about N.
bool ConvexCycle(const TBVertexList& r, const TBVertex& n) {
  const size_t k = r.size();
  int sign = 0;
  for (size_t j = 0; j < k; ++j) {
    const TBVertex& a = r[j];
    const TBVertex& b = r[(j + 1) % k];
    const TBVertex& c = r[(j + 2) % k];
    const int s = reference::Det3BVertex(n, Minus(a, b), Minus(a, c)).Sign();
    if (s == 0 || (sign != 0 && s != sign)) return false;
    sign = s;
  }
  return true;
}

}  // namespace

TEST(CellPolygonsTest, GeneratorsToVerticesSkipsDirections) {
  TBVectorList gens = {Term(2, 4, 6, 2), Term(1, 0, 0, 0), Term(-1, 0.5, 3, 1)};
  EXPECT_EQ(Texts(GeneratorsToVertices(gens)), (Strings{"(1, 2, 3)", "(-1, 1/2, 3)"}));
  TBVectorList directions = {Term(1, 0, 0, 0), Term(0, -1, 0, 0)};
  EXPECT_TRUE(GeneratorsToVertices(directions).empty());
  TBVectorList none;
  EXPECT_TRUE(GeneratorsToVertices(none).empty());
}

TEST(CellPolygonsTest, CrossProduct) {
  TBVertex d;
  CrossBVertex(P(1, 2, 3), P(4, 5, 6), d);
  EXPECT_EQ(cells_test::Text(d), "(-3, 6, -3)");
  CrossBVertex(P(1, 0, 0), P(0, 1, 0), d);
  EXPECT_EQ(cells_test::Text(d), "(0, 0, 1)");
  // D may be one of the arguments.
  d = P(2, 0, 1);
  CrossBVertex(d, P(1, 3, 0), d);
  EXPECT_EQ(cells_test::Text(d), "(-3, 1, 6)");
}

TEST(CellPolygonsTest, OrderingCases) {
  struct Case {
    const char* name;
    TBVertexList in;
    Strings expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"one point", {P(1, 2, 3)}, {"(1, 2, 3)"}},
      {"two points unchanged", {P(1, 2, 3), P(0, 0, 0)}, {"(1, 2, 3)", "(0, 0, 0)"}},
      {"square whose first cross product is zero",
       {P(0, 0, 0), P(1, 1, 0), P(1, 0, 0), P(0, 1, 0)},
       {"(0, 0, 0)", "(1, 0, 0)", "(1, 1, 0)", "(0, 1, 0)"}},
      {"triangle kept",
       {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)},
       {"(0, 0, 0)", "(1, 0, 0)", "(0, 1, 0)"}},
      {"collinear points keep their order",
       {P(0, 0, 0), P(2, 2, 2), P(1, 1, 1), P(3, 3, 3)},
       {"(0, 0, 0)", "(2, 2, 2)", "(1, 1, 1)", "(3, 3, 3)"}},
      {"the worked-example square",
       {P(0, -40, -40), P(0, 0, -40), P(0, -40, 0), P(0, 0, 0)},
       {"(0, -40, -40)", "(0, 0, -40)", "(0, 0, 0)", "(0, -40, 0)"}},
  };
  for (const Case& c : cases) {
    TBVertexList points = c.in;
    OrderPolygonVertices(points);
    EXPECT_EQ(Texts(points), c.expected) << c.name;
  }
}

TEST(CellPolygonsTest, TrianglesComeBackUnchangedInEveryOrder) {
  // For three points the normal (P0 - m) x (P1 - m) is a positive multiple
  // of (P1 - P0) x (P2 - P0), so the orientation test never swaps.
  const TBVertexList t = {P(0, 0, 0), P(3, 1, 0), P(1, 2, 5)};
  std::vector<int> order = {0, 1, 2};
  do {
    TBVertexList in = {t[order[0]], t[order[1]], t[order[2]]};
    TBVertexList out = in;
    OrderPolygonVertices(out);
    EXPECT_EQ(Texts(out), Texts(in));
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(CellPolygonsTest, EveryInputOrderOfAHexagonGivesTheSameCycle) {
  // A hexagon in the plane x + y + z = 0 with rational corners.
  const TBVertexList hexagon = {P(1, -1, 0), P(1, 0, -1), P(0, 1, -1),
                                P(-1, 1, 0), P(-1, 0, 1), P(0, -1, 1)};
  std::vector<int> order = {0, 1, 2, 3, 4, 5};
  const TBVertex n = P(1, 1, 1);
  int permutations = 0;
  do {
    TBVertexList in;
    for (int k : order) in.push_back(hexagon[k]);
    TBVertexList out = in;
    OrderPolygonVertices(out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_TRUE(Same(out[0], in[0]));
    ASSERT_TRUE(ConvexCycle(out, n)) << permutations;
    // The same cycle up to start and sense: neighbours in the hexagon stay neighbours.
    for (size_t j = 0; j < 6; ++j) {
      int a = -1, b = -1;
      for (int k = 0; k < 6; ++k) {
        if (Same(out[j], hexagon[k])) a = k;
        if (Same(out[(j + 1) % 6], hexagon[k])) b = k;
      }
      EXPECT_TRUE((a - b + 6) % 6 == 1 || (b - a + 6) % 6 == 1);
    }
    ++permutations;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(permutations, 720);
}

namespace {

/// N points of a strictly convex polygon in a random plane, in random
/// order: (t, t^2 / q) for distinct integers t, carried into 3D by a
/// rational affine map.
TBVertexList RandomConvexPolygon(std::mt19937& rng, size_t n) {
  std::vector<int> ts;
  for (int t = -40; t <= 40; ++t) ts.push_back(t);
  std::shuffle(ts.begin(), ts.end(), rng);
  ts.resize(n);
  std::uniform_int_distribution<int> coef(-9, 9);
  const TBVertex origin = P(coef(rng), coef(rng) / 7.0, coef(rng));
  TBVertex e1 = P(coef(rng), coef(rng), 1 + rng() % 5), e2 = P(1 + rng() % 3, coef(rng) / 3.0, 0);
  const int q = 3 + static_cast<int>(rng() % 5);
  TBVertexList points;
  for (int t : ts) {
    TBVertex p = origin, a = e1, b = e2;
    ScaleBVertex(TBruch(t, 1), a);
    ScaleBVertex(TBruch(t * t, q), b);
    AddBVertex(p, a);
    AddBVertex(p, b);
    points.push_back(p);
  }
  return points;
}

}  // namespace

TEST(CellPolygonsTest, SortedOrderEqualsTheInsertionOrder) {
  // The sort must give the insertion's cycle, start and sense point for
  // point, on polygons from 3 to 80 points in many planes and input orders;
  // the scale also takes the offsets past 64 bits now and then.
  std::mt19937 rng(99u);
  for (int round = 0; round < 400; ++round) {
    const size_t n = 3 + rng() % (round < 300 ? 12 : 78);
    TBVertexList points = RandomConvexPolygon(rng, n);
    if (round % 7 == 0) {
      for (TBVertex& p : points) ScaleBVertex(TBruch::CreateRatio(1, 1000003), p);
      for (TBVertex& p : points) ScaleBVertex(TBruch(1000000007, 1), p);
      for (TBVertex& p : points) ScaleBVertex(TBruch(1000000009, 1), p);
    }
    TBVertexList expected = points;
    reference::OrderPolygonVerticesByInsertion(expected);
    OrderPolygonVertices(points);
    ASSERT_EQ(Texts(points), Texts(expected)) << "round " << round;
  }
}
