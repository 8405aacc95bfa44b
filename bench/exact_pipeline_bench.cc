// Whole exact pipeline (duplicates, cell systems, double description,
// vertex order) on dense polynomials: every monomial x^a y^b z^c with
// a + b + c <= d, d = 2..7, in two families.
#include "surface/exact_pipeline.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

/// Random constants in -20..19 from a fixed seed; box 40.
TBVectorList RandomFamily(int d) {
  std::mt19937 gen(12345u + static_cast<unsigned>(d));
  std::uniform_int_distribution<int> constant(-20, 19);
  TBVectorList terms;
  for (int a = 0; a <= d; ++a)
    for (int b = 0; a + b <= d; ++b)
      for (int c = 0; a + b + c <= d; ++c) terms.push_back(MakeBVector(a, b, c, constant(gen)));
  return terms;
}

/// Strictly concave constants, so every term takes part; box 200.
TBVectorList SmoothFamily(int d) {
  TBVectorList terms;
  for (int a = 0; a <= d; ++a)
    for (int b = 0; a + b <= d; ++b)
      for (int c = 0; a + b + c <= d; ++c) {
        const int e = d - a - b - c;
        const int k = -(10 * (a * a + b * b + c * c + e * e) + a * b + 2 * a * c + 3 * b * c);
        terms.push_back(MakeBVector(a, b, c, k));
      }
  return terms;
}

void Run(benchmark::State& state, const TBVectorList& terms, int32_t box) {
  size_t pairs = 0, nonEmpty = 0, polygons = 0;
  for (auto _ : state) {
    TBVertexListList cells = ComputeExactCells(terms, box, box, box);
    pairs = cells.size();
    nonEmpty = polygons = 0;
    for (const TBVertexList& c : cells) {
      if (!c.empty()) ++nonEmpty;
      if (c.size() > 2) ++polygons;
    }
    benchmark::DoNotOptimize(cells);
  }
  state.counters["terms"] = static_cast<double>(terms.size());
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["nonempty"] = static_cast<double>(nonEmpty);
  state.counters["polygons"] = static_cast<double>(polygons);
}

void BM_RandomFamily(benchmark::State& state) {
  Run(state, RandomFamily(static_cast<int>(state.range(0))), 40);
}

void BM_SmoothFamily(benchmark::State& state) {
  Run(state, SmoothFamily(static_cast<int>(state.range(0))), 200);
}

}  // namespace

BENCHMARK(BM_RandomFamily)->DenseRange(2, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothFamily)->DenseRange(2, 7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
