// One whole computation of a smooth surface of the given degree, or (skew) of
// the skew lines surface with 2 N terms by the program on every core, for
// measuring its time and peak memory with /usr/bin/time -v:
//   exact_cells_rss_bench old|new DEGREE    exact_cells_rss_bench skew N
#include "bench/bench_families.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool skew = argc == 3 && std::strcmp(argv[1], "skew") == 0;
  if (argc != 3 ||
      (!skew && std::strcmp(argv[1], "old") != 0 && std::strcmp(argv[1], "new") != 0)) {
    std::fprintf(stderr, "usage: %s old|new DEGREE | skew N\n", argv[0]);
    return 2;
  }
  using namespace bench_families;
  const TEngine engine = std::strcmp(argv[1], "old") == 0 ? TEngine::kOld : TEngine::kNew;
  const int size_arg = std::atoi(argv[2]);
  const std::string text =
      skew ? exact_inputs::SkewLinesPolynomial(size_arg) : SmoothFamily(size_arg);
  const auto start = std::chrono::steady_clock::now();
  const TSurfaceSize size = WholeComputation(text, skew ? 40 : 200, engine);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: pairs %zu, 2-cells %zu, %.1f ms\n", argv[1], size.pairs, size.polygons, ms);
  ReleaseWholeComputation();
  return 0;
}
