// The ordering tree of the real-window tests' long polynomial: for each
// (N, box) the surface is computed once, then the build that ends a
// computation and the rebuilds of drag steps (a pixel's turn each) run as
// the program runs them, beside the frozen reference build over the same
// turns (one pixel each, or with --uneven the tree equality test's drag,
// repeated). Prints per build the side tests spent, whether the tree or the
// depth order came out, the polygons, the times and whether the program's
// polygons and order equal the reference's bit for bit.
// Run: long_polynomial_tree_bench [--steps=S] [--repeats=R] [--uneven] [N:BOX ...]
// (default 60:2000 80:40 88:40 90:40).
#include "tests/inputs/drag_matrix.h"
#include "tests/inputs/long_polynomial.h"
#include "tests/oracles/frozen_polygon_tree.h"
#include "surface/cell_to_polygon.h"
#include "view/view_state.h"
#include "scene/state.h"
#include "surface/exact_pipeline.h"
#include "surface/polynomial_parser.h"
#include "view/polygon_tree.h"
#include "view/rotation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// The surface of the long polynomial for N in the box of half-width Box.
TPolygonList LongPolynomialSurface(int n, int32_t box) {
  std::string text = tree_inputs::LongPolynomialText(n);
  NormalizePolynomialText(text);
  TBVectorList terms;
  ParsePolynomialTerms(text, terms, 0);
  TPolygonList polygons;
  for (const TBVertexList& cell : ComputeExactCells(terms, box, box, box)) {
    if (cell.size() > 2) polygons.push_back(CellToPolygon(cell, {0.6, 0.5, 1.0}));
  }
  return polygons;
}

/// Seconds that Step takes.
template <typename Step>
double Seconds(Step step) {
  const auto t0 = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Whether two lists are the same, bit for bit.
bool SameBits(const TPolygonList& a, const TPolygonList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const TVertexList &p = a[k].Vertices, &q = b[k].Vertices;
    if (p.size() != q.size() || std::memcmp(p.data(), q.data(), p.size() * sizeof p[0]) != 0)
      return false;
  }
  return true;
}

/// The median of Values.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// One build of the program and of the reference.
struct TBuildTimes {
  std::vector<double> Program, Reference;
};

/// Runs the computation's build and Steps drag steps Repeats times; prints
/// one line per build.
void RunSurface(int n, int32_t box, int steps, int repeats, bool uneven) {
  const auto t0 = std::chrono::steady_clock::now();
  const TPolygonList surface = LongPolynomialSurface(n, box);
  const double computed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("n = %d, box %d: %zu polygons computed in %.2f s\n", n, box, surface.size(),
              computed);
  const std::vector<TMatrix> turns = uneven ? UnevenDragTurns() : std::vector{DragMatrix()};
  std::vector<TBuildTimes> times(steps + 1);
  for (int r = 0; r < repeats; ++r) {
    ResetViewState();
    Polygons = surface;
    TPolygonList reference = surface;
    TVertex referenceRotation[3];
    for (int step = 0; step <= steps; ++step) {
      if (step > 0) {
        const TMatrix& m = turns[(step - 1) % turns.size()];
        RotateScene(m);
        RotateScene(m, reference, referenceRotation);
      }
      times[step].Program.push_back(
          Seconds([&] { step == 0 ? RebuildPolygonTree() : RebuildTurnedPolygonTree(); }));
      TPolygonTree referenceTree;
      times[step].Reference.push_back(
          Seconds([&] { reference_tree::BuildPolygonTree(reference, referenceTree); }));
      if (r + 1 < repeats) continue;
      const bool same = SameBits(Polygons, reference) &&
                        FarToNearOrder(PolygonTree) == reference_tree::WalkOrder(referenceTree);
      std::printf("  build %d: work %11llu, %-11s %7zu polygons, %s the frozen build; "
                  "program %.3f s, frozen %.3f s\n",
                  step, static_cast<unsigned long long>(PolygonTreeMemory.Work),
                  PolygonTreeMemory.DepthOrdered ? "depth order," : "tree,", Polygons.size(),
                  same ? "equal to" : "UNLIKE", Median(times[step].Program),
                  Median(times[step].Reference));
    }
  }
  ResetViewState();
}

}  // namespace

int main(int argc, char** argv) {
  int steps = 4, repeats = 1;
  bool uneven = false;
  std::vector<std::pair<int, int32_t>> surfaces;
  for (int k = 1; k < argc; ++k) {
    if (std::strncmp(argv[k], "--steps=", 8) == 0) {
      steps = std::max(0, std::atoi(argv[k] + 8));
    } else if (std::strncmp(argv[k], "--repeats=", 10) == 0) {
      repeats = std::max(1, std::atoi(argv[k] + 10));
    } else if (std::strcmp(argv[k], "--uneven") == 0) {
      uneven = true;
    } else {
      int n = 0, box = 40;
      if (std::sscanf(argv[k], "%d:%d", &n, &box) < 1 || n < 1 || box < 1) {
        std::fprintf(stderr, "unknown argument %s\n", argv[k]);
        return 1;
      }
      surfaces.emplace_back(n, box);
    }
  }
  if (surfaces.empty()) surfaces = {{60, 2000}, {80, 40}, {88, 40}, {90, 40}};
  std::printf("budget %llu side tests; medians of %d runs\n",
              static_cast<unsigned long long>(kSideTestBudget), repeats);
  for (const auto& [n, box] : surfaces) RunSurface(n, box, steps, repeats, uneven);
  return 0;
}
