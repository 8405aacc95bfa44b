// On computed surfaces of degree 2 to 9, the program's own path (the build
// that ends a computation, then the rebuild of each drag step from the
// tree's memory of its last build) gives the same polygons, bit for bit, and
// the same tree as the frozen reference build over the same turns.
#include "view/polygon_tree.h"

#include "tests/inputs/drag_matrix.h"
#include "scene/state.h"
#include "view/view_state.h"
#include "surface/cell_to_polygon.h"
#include "surface/exact_pipeline.h"
#include "surface/random_polynomial.h"
#include "tests/unit/view/geometry_test_util.h"
#include "tests/oracles/frozen_polygon_tree.h"
#include "view/rotation.h"

#include <gtest/gtest.h>

#include <cmath>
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
              terms.push_back(MakeBVector(
                  i, j, k, -3.0 * (i * i + j * j + k * k + l * l) + 3.0 * (uniform(rng) - 0.5)));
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

/// The turns of a drag: one pixel as the drag step makes it (in single
/// precision, as OpenGL does), then larger turns about uneven axes.
std::vector<TMatrix> DragTurns() {
  const TMatrix pixel = DragMatrix();
  return {pixel, RotationMatrix(7.3, 0.36, 0.48, 0.8), pixel,
          RotationMatrix(61.0, 0.6, 0, 0.8), RotationMatrix(133.7, 0.48, 0.6, 0.64)};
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
/// then rebuilds it after each turn as the drag steps do, and checks after
/// every build that polygons and tree match the reference build over a copy
/// turned alike; returns the number of builds compared.
int CompareOverDrag(const TPolygonList& surface, const std::string& name) {
  ResetViewState();
  Polygons = surface;
  TPolygonList reference = surface;
  TVertex referenceRotation[3];
  const std::vector<TMatrix> turns = DragTurns();
  int builds = 0;
  for (std::size_t step = 0; step <= turns.size(); ++step) {
    if (step == 0) {
      RebuildPolygonTree();
    } else {
      RotateScene(turns[step - 1]);
      RebuildTurnedPolygonTree();
      RotateScene(turns[step - 1], reference, referenceRotation);
    }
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
        const std::string name = "box " + std::to_string(box) + ", degree " +
                                 std::to_string(degree) + ", family " +
                                 std::to_string(static_cast<int>(family)) + ", seed " +
                                 std::to_string(seed);
        builds += CompareOverDrag(surface, name);
        ++surfaces;
        // How many pieces the first build cuts, to show the comparison
        // covers cuts and not only uncut surfaces.
        TPolygonList once = surface;
        TPolygonTree tree;
        BuildPolygonTree(once, tree);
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
  EXPECT_EQ(builds, surfaces * static_cast<int>(DragTurns().size() + 1));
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
    EXPECT_EQ(builds, surfaces * static_cast<int>(DragTurns().size() + 1)) << box;
  }
}

}  // namespace
