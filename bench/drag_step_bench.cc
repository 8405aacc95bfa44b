// One drag step (a turn by 0.2 degrees about y, then a rebuild of the
// ordering tree) on computed surfaces, first step and 200th step: the cuts
// of every rebuild stay in Polygons, so later steps work on more polygons.
#include "tests/inputs/drag_matrix.h"
#include "scene/state.h"
#include "surface/cell_to_polygon.h"
#include "surface/exact_pipeline.h"
#include "surface/random_polynomial.h"
#include "view/polygon_tree.h"
#include "view/rotation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

/// Steps of the long drag.
constexpr int kSteps = 200;

/// Polygons of the exact cells of Terms in the default 40 box.
TPolygonList PolygonsOf(const TBVectorList& terms) {
  TPolygonList polygons;
  for (const TBVertexList& cell : ComputeExactCells(terms, 40, 40, 40)) {
    if (cell.size() > 2) polygons.push_back(CellToPolygon(cell, {0.6, 0.5, 1.0}));
  }
  return polygons;
}

/// A smooth surface of 230 polygons: every monomial of degree at most 5 with
/// a convex, slightly perturbed constant, so every term has its region.
const TPolygonList& SmoothSurface() {
  static const TPolygonList surface = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    constexpr int kDegree = 5;
    constexpr double kScale = 3;
    TBVectorList terms;
    for (int i = 0; i <= kDegree; ++i)
      for (int j = 0; i + j <= kDegree; ++j)
        for (int k = 0; i + j + k <= kDegree; ++k) {
          const int l = kDegree - i - j - k;
          const double c = -kScale * (i * i + j * j + k * k + l * l) + kScale * jitter(rng);
          terms.push_back(MakeBVector(i, j, k, c));
        }
    return PolygonsOf(terms);
  }();
  return surface;
}

/// A random degree-3 polynomial as the menu command makes it.
const TPolygonList& RandomDegree3Surface() {
  static const TPolygonList surface = [] {
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> uniform(0, 1);
    TBVectorList terms;
    MakeRandomPolynomial(
        RandomDegree3TermCount, [&] { return uniform(rng); }, terms);
    return PolygonsOf(terms);
  }();
  return surface;
}

/// The state right after a computation: the surface and its first tree.
void StartFrom(const TPolygonList& surface) {
  FreePolygonTree();
  Polygons = surface;
  ResetRotation();
  RebuildPolygonTree();
}

/// One drag step.
void DragStep(const TMatrix& m) {
  RotateScene(m);
  RebuildTurnedPolygonTree();
}

/// Times step 1 and step 200 of one drag and reports the polygon counts.
void PrintDrag(const char* name, const TPolygonList& surface) {
  const TMatrix m = DragMatrix();
  StartFrom(surface);
  const std::size_t afterBuild = Polygons.size();
  double first = 0, last = 0;
  std::size_t afterFirst = 0;
  for (int step = 1; step <= kSteps; ++step) {
    const auto t0 = std::chrono::steady_clock::now();
    DragStep(m);
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    if (step == 1) {
      first = us;
      afterFirst = Polygons.size();
    }
    if (step == kSteps) last = us;
  }
  std::printf("%s: %zu cells, %zu polygons after the first build, %zu after step 1, "
              "%zu after step %d; step 1 %.1f us, step %d %.1f us\n",
              name, surface.size(), afterBuild, afterFirst, Polygons.size(), kSteps, first, kSteps,
              last);
}

/// Step 1 after a computation, or step 200 of one drag when Late is set.
void BM_DragStep(benchmark::State& state, const TPolygonList& (*surfaceOf)(), bool late) {
  const TPolygonList& surface = surfaceOf();
  const TMatrix m = DragMatrix();
  std::size_t before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StartFrom(surface);
    if (late) {
      for (int step = 1; step < kSteps; ++step) DragStep(m);
    }
    before = Polygons.size();
    state.ResumeTiming();
    DragStep(m);
    state.PauseTiming();
    after = Polygons.size();
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(surface.size());
  state.counters["polygons_before"] = static_cast<double>(before);
  state.counters["polygons_after"] = static_cast<double>(after);
  ReleaseSurface();
}

BENCHMARK_CAPTURE(BM_DragStep, smooth230_step1, &SmoothSurface, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragStep, smooth230_step200, &SmoothSurface, true)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_DragStep, random_degree3_step1, &RandomDegree3Surface, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragStep, random_degree3_step200, &RandomDegree3Surface, true)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  PrintDrag("smooth surface, degree 5", SmoothSurface());
  PrintDrag("random degree-3 polynomial", RandomDegree3Surface());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
