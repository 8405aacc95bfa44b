#pragma once
/// Polygon lists whose full ordering tree costs far too much (stacked
/// parallel squares crossed by triangles, parallel 100-gons, identical
/// triangles) and large ones whose tree fits its budget: shared by the tree
/// bench and the file-loading bench, which writes them as polygon text files.

#include "geometry/types.h"
#include "tests/inputs/polygons.h"

#include <cmath>
#include <cstddef>
#include <random>
#include <utility>

namespace tree_inputs {

using test_inputs::PolygonOf;

/// Squares 10 wide at z = 0 ... Squares - 1, then Triangles upright
/// triangles from below the lowest to above the highest, each crossing
/// every square's plane and most other triangles.
inline TPolygonList StackedSquaresAndTriangles(int squares, int triangles) {
  TPolygonList list;
  list.reserve(static_cast<std::size_t>(squares + triangles));
  for (int k = 0; k < squares; ++k) {
    const double z = k;
    list.push_back(PolygonOf({{0, 0, z}, {10, 0, z}, {10, 10, z}, {0, 10, z}}));
  }
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> coordinate(0, 10);
  for (int k = 0; k < triangles; ++k) {
    const double x = coordinate(rng), y = coordinate(rng);
    list.push_back(PolygonOf({{x, y, -1.0},
                              {coordinate(rng), coordinate(rng), -1.0},
                              {coordinate(rng), coordinate(rng), squares + 0.0}}));
  }
  return list;
}

/// Count regular 100-gons of radius 10 at z = 0 ... Count - 1.
inline TPolygonList ParallelHundredGons(int count) {
  TPolygonList list;
  list.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    TVertexList v;
    for (int m = 0; m < 100; ++m) {
      const double a = 2 * M_PI * m / 100;
      v.push_back({10 * std::cos(a), 10 * std::sin(a), static_cast<double>(k)});
    }
    list.push_back(PolygonOf(std::move(v)));
  }
  return list;
}

/// Count copies of one triangle.
inline TPolygonList IdenticalTriangles(int count) {
  const TPolygon t = PolygonOf({{-3, -2, 1}, {4, -1, 2}, {0, 5, -1}});
  return TPolygonList(static_cast<std::size_t>(count), t);
}

/// Count small triangles scattered through a box of 1000, few of which
/// cross: a list of this size whose tree fits the budget.
inline TPolygonList ScatteredTriangles(int count) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> centre(-500, 500), offset(-1, 1);
  TPolygonList list;
  list.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const TVertex c{centre(rng), centre(rng), centre(rng)};
    TVertexList v;
    for (int m = 0; m < 3; ++m)
      v.push_back({c.X + offset(rng), c.Y + offset(rng), c.Z + offset(rng)});
    list.push_back(PolygonOf(std::move(v)));
  }
  return list;
}

/// Ten parallel polygons of 1.25 million vertices each, none cut.
inline TPolygonList ParallelHugePolygons() {
  constexpr int kCorners = 1250000;
  TPolygonList list;
  for (int k = 0; k < 10; ++k) {
    const double z = k;
    TVertexList v = {{0, 0, z}, {20, 0, z}, {20, 20, z}};
    v.reserve(kCorners);
    for (int m = 0; m + 3 < kCorners; ++m)
      v.push_back({20.0 * (kCorners - 4 - m) / (kCorners - 4), 20, z});
    list.push_back(PolygonOf(std::move(v)));
  }
  return list;
}

}  // namespace tree_inputs
