// One whole computation of a smooth surface, for measuring its peak memory
// with /usr/bin/time -v:  exact_cells_rss_bench old|new DEGREE
#include "bench/bench_families.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "old") != 0 && std::strcmp(argv[1], "new") != 0)) {
    std::fprintf(stderr, "usage: %s old|new DEGREE\n", argv[0]);
    return 2;
  }
  using namespace bench_families;
  const TEngine engine = std::strcmp(argv[1], "old") == 0 ? TEngine::kOld : TEngine::kNew;
  const std::string text = SmoothFamily(std::atoi(argv[2]));
  const auto start = std::chrono::steady_clock::now();
  const TSurfaceSize size = WholeComputation(text, 200, engine);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: pairs %zu, 2-cells %zu, %.1f ms\n", argv[1], size.pairs, size.polygons, ms);
  ReleaseWholeComputation();
  return 0;
}
