// On computed surfaces of degree 2 to 9 and on the long polynomial of the
// real-window tests, the program's own path (the build that ends a
// computation, then the rebuild of each drag step from the tree's memory of
// its last build) gives the same polygons, bit for bit, and the same tree as
// the frozen reference build over the same turns.
#include "view/polygon_tree.h"

#include "tests/inputs/drag_matrix.h"
#include "tests/inputs/long_polynomial.h"
#include "scene/state.h"
#include "view/view_state.h"
#include "surface/cell_to_polygon.h"
#include "surface/exact_pipeline.h"
#include "surface/polynomial_parser.h"
#include "surface/random_polynomial.h"
#include "tests/unit/view/geometry_test_util.h"
#include "tests/oracles/frozen_polygon_tree.h"
#include "view/rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace geometry_test;

/// Polygons of the exact cells of Terms in the drawing box of half-width Box.
TPolygonList PolygonsOf(const TBVectorList& terms, int32_t box) {
  TPolygonList polygons;
  for (const TBVertexList& cell : ComputeExactCells(terms, box, box, box)) {
    if (cell.size() > 2) polygons.push_back(CellToPolygon(cell, {0.6, 0.5, 1.0}));
  }
  return polygons;
}

/// The families of computed surfaces compared.
enum class TFamily {
  Smooth,      // every monomial of the degree, convex constants: every term has a region
  Random,      // every monomial up to the degree, random integer constants as the menu draws
  RandomReal,  // a random half of the monomials, constants with two decimals
};

/// The terms of a surface of Family and Degree drawn with Seed.
TBVectorList TermsOf(TFamily family, int degree, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> uniform(0, 1);
  TBVectorList terms;
  for (int i = 0; i <= degree; ++i)
    for (int j = 0; i + j <= degree; ++j)
      for (int k = 0; i + j + k <= degree; ++k) {
        const int l = degree - i - j - k;
        switch (family) {
          case TFamily::Smooth:
            if (l >= 0)
              terms.push_back(
                  MakeBVector(i, j, k,
                              -3.0 * (i * i + j * j + k * k + l * l) + 3.0 * (uniform(rng) - 0.5)));
            break;
          case TFamily::Random:
            terms.push_back(MakeBVector(i, j, k, RandomTermConstant(uniform(rng))));
            break;
          case TFamily::RandomReal:
            if (uniform(rng) < 0.5 || i + j + k == 0)
              terms.push_back(MakeBVector(i, j, k, std::round(uniform(rng) * 4000 - 2000) / 100));
            break;
        }
      }
  return terms;
}

/// Whether two doubles have the same bits.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// Whether two vertices have the same bits.
bool SameBits(const TVertex& a, const TVertex& b) {
  return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.Z, b.Z);
}

/// The first difference between two polygon lists, or an empty text.
std::string FirstDifference(const TPolygonList& a, const TPolygonList& b) {
  if (a.size() != b.size())
    return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    const TPolygon &p = a[k], &q = b[k];
    bool same = p.Vertices.size() == q.Vertices.size() && SameBits(p.Normal, q.Normal) &&
                SameBits(p.R, q.R) && SameBits(p.G, q.G) && SameBits(p.B, q.B) &&
                SameBits(p.Alpha, q.Alpha);
    for (std::size_t m = 0; same && m < p.Vertices.size(); ++m)
      same = SameBits(p.Vertices[m], q.Vertices[m]);
    if (!same) return "polygon " + std::to_string(k);
  }
  return {};
}

/// The tree's shape: preorder indices with -1 for every empty link.
std::vector<int32_t> Shape(const TPolygonTree& root) {
  std::vector<int32_t> shape;
  std::vector<const TPolygonTreeContent*> pending = {root.get()};
  while (!pending.empty()) {
    const TPolygonTreeContent* node = pending.back();
    pending.pop_back();
    shape.push_back(node ? node->Index : -1);
    if (node) {
      pending.push_back(node->Front.get());
      pending.push_back(node->Back.get());
    }
  }
  return shape;
}

/// Puts Surface in Polygons, builds the tree as a computation does and
/// then rebuilds it after each of the first Steps turns of UnevenDragTurns
/// (all by default) as the drag steps do, and checks after every build that
/// polygons and tree match the reference build over a copy turned alike;
/// returns the number of builds compared. The most side tests one build
/// made go to MostWork when it is given.
int CompareOverDrag(const TPolygonList& surface, const std::string& name,
                    std::size_t steps = UnevenDragTurns().size(),
                    std::uint64_t* mostWork = nullptr) {
  ResetViewState();
  Polygons = surface;
  TPolygonList reference = surface;
  TVertex referenceRotation[3];
  std::vector<TMatrix> turns = UnevenDragTurns();
  turns.resize(std::min(steps, turns.size()));
  int builds = 0;
  for (std::size_t step = 0; step <= turns.size(); ++step) {
    if (step == 0) {
      RebuildPolygonTree();
    } else {
      RotateScene(turns[step - 1]);
      RebuildTurnedPolygonTree();
      RotateScene(turns[step - 1], reference, referenceRotation);
    }
    if (mostWork) *mostWork = std::max(*mostWork, PolygonTreeMemory.Work);
    TPolygonTree referenceTree;
    reference_tree::BuildPolygonTree(reference, referenceTree);
    const std::string where = name + ", step " + std::to_string(step);
    const std::string difference = FirstDifference(Polygons, reference);
    EXPECT_EQ(difference, "") << where;
    EXPECT_EQ(Shape(PolygonTree), Shape(referenceTree)) << where;
    EXPECT_EQ(reference_tree::WalkOrder(PolygonTree), reference_tree::WalkOrder(referenceTree))
        << where;
    if (!difference.empty()) break;
    ++builds;
  }
  ResetViewState();
  return builds;
}

/// Compares the builds of every family and degree in the box of half-width
/// Box; the counts of surfaces, compared builds and pieces cut go to the
/// arguments.
void CompareAllSurfaces(int32_t box, int& surfaces, int& builds, std::size_t& cut) {
  for (int degree = 2; degree <= 9; ++degree) {
    for (TFamily family : {TFamily::Smooth, TFamily::Random, TFamily::RandomReal}) {
      const int seeds = family == TFamily::Smooth && degree >= 8 ? 2 : 3;
      for (int seed = 1; seed <= seeds; ++seed) {
        const uint64_t termSeed = 1000 * degree + 10 * seed + static_cast<int>(family);
        const TPolygonList surface = PolygonsOf(TermsOf(family, degree, termSeed), box);
        if (surface.empty()) continue;
        const std::string name =
            "box " + std::to_string(box) + ", degree " + std::to_string(degree) + ", family " +
            std::to_string(static_cast<int>(family)) + ", seed " + std::to_string(seed);
        builds += CompareOverDrag(surface, name);
        ++surfaces;
        // How many pieces the first build cuts, to show the comparison
        // covers cuts and not only uncut surfaces.
        TPolygonList once = surface;
        TPolygonTreeBuilder builder;
        TPolygonTree tree;
        BuildPolygonTree(builder, once, tree);
        cut += once.size() - surface.size();
      }
    }
  }
}

TEST(PolygonTreeEquality, ComputedSurfacesGiveTheOldPolygonsAndOrder) {
  int surfaces = 0, builds = 0;
  std::size_t cut = 0;
  CompareAllSurfaces(40, surfaces, builds, cut);
  EXPECT_GE(surfaces, 60);
  EXPECT_EQ(builds, surfaces * static_cast<int>(UnevenDragTurns().size() + 1));
  EXPECT_GT(cut, 50000u);
}

// Larger boxes hold larger coordinates, where rounding comes nearer to the
// fixed tolerance: there too every build, at the start and after each turn,
// gives the frozen build's polygons, tree shape and order.
TEST(PolygonTreeEquality, LargerBoxesGiveTheOldPolygonsAndOrder) {
  if (!std::getenv("KALV_SLOW_TESTS")) GTEST_SKIP() << "set KALV_SLOW_TESTS=1 to run";
  for (int32_t box : {200, 1000, 2000}) {
    int surfaces = 0, builds = 0;
    std::size_t cut = 0;
    CompareAllSurfaces(box, surfaces, builds, cut);
    EXPECT_GE(surfaces, 60) << box;
    EXPECT_EQ(builds, surfaces * static_cast<int>(UnevenDragTurns().size() + 1)) << box;
  }
}

/// The surface of the long polynomial for N (tests/inputs/long_polynomial.h)
/// in the box of half-width Box, as the program computes it.
TPolygonList LongPolynomialSurface(int n, int32_t box) {
  std::string text = tree_inputs::LongPolynomialText(n);
  NormalizePolynomialText(text);
  TBVectorList terms;
  ParsePolynomialTerms(text, terms, 0);
  return PolygonsOf(terms, box);
}

// Surfaces whose trees cost more side tests than any other computed surface
// measured keep their tree, over the builds of a drag up to the turn after
// which the old build itself cuts past the piece limits: N = 90 in the
// default box, 130,008 pieces at its first build and 118.7 million side
// tests; N = 60 in a box of 2000, whose fourth build needs 225 million.
TEST(PolygonTreeEquality, LongPolynomialSurfacesKeepTheirTreeOverADrag) {
  if (!std::getenv("KALV_SLOW_TESTS")) GTEST_SKIP() << "set KALV_SLOW_TESTS=1 to run";
  struct TLong {
    int N;
    int32_t Box;
    std::size_t FirstPieces;
    std::uint64_t LeastMostWork;
  };
  for (const TLong& c : {TLong{90, 40, 130008, 110'000'000}, TLong{60, 2000, 49828, 200'000'000}}) {
    const std::string name = "n = " + std::to_string(c.N) + ", box " + std::to_string(c.Box);
    const TPolygonList surface = LongPolynomialSurface(c.N, c.Box);
    ASSERT_FALSE(surface.empty()) << name;
    TPolygonList once = surface;
    TPolygonTreeBuilder builder;
    TPolygonTree tree;
    const TTreeBuild build = BuildPolygonTree(builder, once, tree);
    EXPECT_FALSE(build.DepthOrdered) << name;
    EXPECT_EQ(once.size(), c.FirstPieces) << name;
    constexpr std::size_t kSteps = 4;
    std::uint64_t mostWork = 0;
    EXPECT_EQ(CompareOverDrag(surface, name, kSteps, &mostWork), static_cast<int>(kSteps + 1))
        << name;
    EXPECT_GE(mostWork, c.LeastMostWork) << name;
    EXPECT_LE(mostWork, kSideTestBudget) << name;
  }
}

}  // namespace
