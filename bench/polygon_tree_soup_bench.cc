// The ordering tree over soups of random overlapping triangles, the hostile
// input of a polygon or surface file: build time, pieces and peak memory of
// the build the load command runs, then of the rebuilds of a few drag steps.
// Run: polygon_tree_soup_bench [triangle counts...] (default 2000 20000);
// the counts should rise, since the peak memory is the process's so far.
#include "tests/inputs/drag_matrix.h"
#include "scene/state.h"
#include "view/polygon_tree.h"
#include "view/view_state.h"
#include "view/rotation.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

/// Drag steps rebuilt after the first build.
constexpr int kDragSteps = 3;

/// Count triangles with vertices uniform in a box of half-width 50.
TPolygonList TriangleSoup(int count) {
  std::mt19937_64 rng(static_cast<uint64_t>(count));
  std::uniform_real_distribution<double> coordinate(-50, 50);
  TPolygonList polygons;
  polygons.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    TPolygon p;
    for (int m = 0; m < 3; ++m)
      p.Vertices.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
    const TVertex& v0 = p.Vertices[0];
    const TVertex& v1 = p.Vertices[1];
    const TVertex& v2 = p.Vertices[2];
    const TVertex a{v2.X - v1.X, v2.Y - v1.Y, v2.Z - v1.Z};
    const TVertex b{v0.X - v1.X, v0.Y - v1.Y, v0.Z - v1.Z};
    p.Normal = {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
    p.R = 0.6;
    p.G = 0.5;
    p.B = 1.0;
    polygons.push_back(std::move(p));
  }
  return polygons;
}

/// Peak resident memory of the process so far, in MiB.
double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

/// Seconds that Step takes.
template <typename Step>
double Seconds(Step step) {
  const auto t0 = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Builds the tree over a soup of Count triangles as a load does, then
/// rebuilds it after each drag step, printing one line each.
void Run(int count) {
  ResetViewState();
  Polygons = TriangleSoup(count);
  const double build = Seconds([] { RebuildPolygonTree(); });
  std::printf(
      "%6d triangles: build %7.3f s, %8zu polygons (%zu pieces, limit %zu), peak RSS %7.1f MiB\n",
      count, build, Polygons.size(), Polygons.size() - static_cast<std::size_t>(count),
      CutLimit(static_cast<std::size_t>(count)) - static_cast<std::size_t>(count), PeakRssMiB());
  const TMatrix m = DragMatrix();
  for (int step = 1; step <= kDragSteps; ++step) {
    const std::size_t before = Polygons.size();
    const double seconds = Seconds([&] {
      RotateScene(m);
      RebuildTurnedPolygonTree();
    });
    std::printf(
        "        drag step %d: %7.3f s, %8zu polygons (%zu new pieces), peak RSS %7.1f MiB\n", step,
        seconds, Polygons.size(), Polygons.size() - before, PeakRssMiB());
  }
  const double free = Seconds([] { FreePolygonTree(); });
  std::printf("        free %.3f s\n", free);
  ResetViewState();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int k = 1; k < argc; ++k) counts.push_back(std::atoi(argv[k]));
  if (counts.empty()) counts = {2000, 20000};
  for (int count : counts) Run(count);
  return 0;
}
