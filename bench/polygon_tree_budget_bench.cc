// The ordering tree on lists whose full tree costs far too much: stacked
// parallel squares crossed by triangles, parallel 100-gons, identical
// triangles. For each, the time of the build a load runs and of single drag
// steps (turn and rebuild), the side tests spent and the peak RSS. Every
// case runs in a child process of its own, so that its peak RSS is its own.
// Run: polygon_tree_budget_bench [--repeats=N] [--large] [case names...]
// (--large adds ten million identical triangles, about 3 GiB).
#include "tests/inputs/drag_matrix.h"
#include "tests/inputs/tree_inputs.h"
#include "scene/state.h"
#include "view/polygon_tree.h"
#include "view/view_state.h"
#include "view/rotation.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tree_inputs;

/// Drag steps timed after the build.
constexpr int kDragSteps = 3;

/// One input of the bench.
struct TCase {
  std::string Name;
  std::function<TPolygonList()> Make;
  bool Large = false;  // only with --large
};

std::vector<TCase> Cases() {
  return {
      {"squares5000+triangles1000", [] { return StackedSquaresAndTriangles(5000, 1000); }},
      {"squares20000+triangles1000", [] { return StackedSquaresAndTriangles(20000, 1000); }},
      {"squares199000+triangles1000", [] { return StackedSquaresAndTriangles(199000, 1000); }},
      {"parallel100gons20000", [] { return ParallelHundredGons(20000); }},
      {"parallel1250000gons10", [] { return ParallelHugePolygons(); }},
      {"scattered200000", [] { return ScatteredTriangles(200000); }},
      {"identical100000", [] { return IdenticalTriangles(100000); }},
      {"identical1000000", [] { return IdenticalTriangles(1000000); }},
      {"identical10000000", [] { return IdenticalTriangles(10000000); }, true},
  };
}

/// Seconds that Step takes.
template <typename Step>
double Seconds(Step step) {
  const auto t0 = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// What one child reports.
struct TRun {
  double Build = 0;
  double Drag[kDragSteps] = {};
  std::uint64_t Work = 0;
  std::size_t Before = 0, After = 0;
  bool DepthOrdered = false;
};

/// The load's build and the drag steps on a fresh copy of the case.
TRun RunCase(const TCase& c) {
  TRun run;
  ResetViewState();
  ResetPolygonTreeMemory();
  Polygons = c.Make();
  run.Before = Polygons.size();
  // The build as the load command runs it.
  run.Build = Seconds([] { RebuildPolygonTree(); });
  run.DepthOrdered = PolygonTreeMemory.DepthOrdered;
  run.Work = PolygonTreeMemory.Work;
  const TMatrix m = DragMatrix();
  for (int step = 0; step < kDragSteps; ++step) {
    run.Drag[step] = Seconds([&] {
      RotateScene(m);
      RebuildTurnedPolygonTree();
    });
  }
  run.After = Polygons.size();
  return run;
}

/// Runs Case in a child process; its report and peak RSS (MiB) go to the
/// arguments. False when the child failed.
bool RunInChild(const TCase& c, TRun& run, double& peakMiB) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    const TRun r = RunCase(c);
    const bool written = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  const bool read_ = read(fds[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return read_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The median of Values.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 3;
  bool large = false;
  std::vector<std::string> names;
  for (int k = 1; k < argc; ++k) {
    if (std::strncmp(argv[k], "--repeats=", 10) == 0) {
      repeats = std::max(1, std::atoi(argv[k] + 10));
    } else if (std::strcmp(argv[k], "--large") == 0) {
      large = true;
    } else {
      names.push_back(argv[k]);
    }
  }
  std::printf("budget %llu side tests; medians of %d runs\n",
              static_cast<unsigned long long>(kSideTestBudget), repeats);
  for (const TCase& c : Cases()) {
    const bool named = std::find(names.begin(), names.end(), c.Name) != names.end();
    if (names.empty() ? c.Large && !large : !named) continue;
    std::vector<double> builds, drags, peaks;
    TRun run;
    bool ok = true;
    for (int r = 0; r < repeats && ok; ++r) {
      double peak = 0;
      ok = RunInChild(c, run, peak);
      builds.push_back(run.Build);
      for (double d : run.Drag) drags.push_back(d);
      peaks.push_back(peak);
    }
    if (!ok) {
      std::printf("%-28s failed\n", c.Name.c_str());
      continue;
    }
    std::printf("%-28s %8zu -> %8zu polygons, %s, work %11llu: build %7.3f s, drag step %7.3f s "
                "(max %.3f), peak RSS %7.1f MiB\n",
                c.Name.c_str(), run.Before, run.After, run.DepthOrdered ? "depth order" : "tree",
                static_cast<unsigned long long>(run.Work), Median(builds), Median(drags),
                *std::max_element(drags.begin(), drags.end()), Median(peaks));
    std::fflush(stdout);
  }
  return 0;
}
