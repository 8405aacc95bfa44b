// The whole computation of a surface (parse, exact cells, polygons, ordering
// tree) with the frozen earlier cell computation ("Old") and the program's
// ("New"), side by side in one run. Families: dense smooth surfaces (every
// monomial x^a y^b z^c with a + b + c <= d and strictly concave constants),
// dense surfaces with random constants, sparse surfaces (40 random monomials
// with exponents up to 12) and the random degree-2/3 surfaces of the
// random-polynomial command. "Large": the surfaces of the speed goal (the
// 400-term skew lines surface, dense degree 9 and 12) by the previous
// build's path ("Previous", frozen in tests/oracles) and the program's on one
// thread and on every core, the program's output checked against the
// previous one's first. On a shared machine compare with
//   exact_pipeline_bench --benchmark_repetitions=3
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include "bench/bench_families.h"
#include "exact/gmp_memory.h"
#include "tests/inputs/exact_inputs.h"
#include "surface/random_polynomial.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bench_families;

/// Times the whole computation of the given texts, one after the other.
void Run(benchmark::State& state, const std::vector<std::string>& texts, int32_t box,
         TEngine engine, unsigned threads = 0) {
  TSurfaceSize size;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      size = WholeComputation(text, box, engine, threads);
      benchmark::DoNotOptimize(PolygonTree.get());
    }
  }
  state.counters["pairs"] = static_cast<double>(size.pairs);
  state.counters["2cells"] = static_cast<double>(size.polygons);
  ReleaseWholeComputation();
}

template <TEngine E>
void BM_Smooth(benchmark::State& state) {
  Run(state, {SmoothFamily(static_cast<int>(state.range(0)))}, 200, E);
}

template <TEngine E>
void BM_RandomConstants(benchmark::State& state) {
  Run(state, {RandomFamily(static_cast<int>(state.range(0)))}, 40, E);
}

template <TEngine E>
void BM_Sparse(benchmark::State& state) {
  Run(state, {SparseFamily(static_cast<int>(state.range(0)))}, 200, E);
}

/// The random-polynomial command's surfaces (10 terms of degree 2, 20 of
/// degree 3), eight fixed seeds per run; box 40.
template <TEngine E>
void BM_RandomCommand(benchmark::State& state) {
  const int termCount = static_cast<int>(state.range(0));
  std::mt19937 gen(4242u + static_cast<unsigned>(termCount));
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const std::function<double()> random = [&] { return uniform(gen); };
  std::vector<std::string> texts;
  for (int k = 0; k < 8; ++k) {
    TBVectorList scratch;
    texts.push_back(MakeRandomPolynomial(termCount, random, scratch));
  }
  Run(state, texts, 40, E);
}

/// The surfaces of the speed goal: the 400-term skew lines surface (box 40)
/// and the dense surfaces of degree 9 and 12 (box 200).
struct TLargeSurface {
  const char* Name;
  std::string Text;
  int32_t Box;
};
const std::vector<TLargeSurface>& LargeSurfaces() {
  static const std::vector<TLargeSurface> surfaces = {
      {"SkewLines200", exact_inputs::SkewLinesPolynomial(200), 40},
      {"Dense9", exact_inputs::SmoothPolynomial(9), 200},
      {"Dense12", exact_inputs::SmoothPolynomial(12), 200}};
  return surfaces;
}

/// True when the program's cells of surface K on Threads threads equal the
/// previous build's point for point (those computed once per run).
bool EqualsThePreviousPath(size_t k, unsigned threads) {
  static std::vector<TBVertexListList> previous(LargeSurfaces().size());
  static std::vector<bool> made(LargeSurfaces().size(), false);
  const TLargeSurface& s = LargeSurfaces()[k];
  const TBVectorList terms = TermsOf(s.Text);
  if (!made[k]) {
    previous[k] = EngineCells(terms, s.Box, TEngine::kPrevious);
    made[k] = true;
  }
  const TBVertexListList cells = EngineCells(terms, s.Box, TEngine::kNew, threads);
  if (cells.size() != previous[k].size()) return false;
  for (size_t c = 0; c < cells.size(); ++c) {
    if (cells[c].size() != previous[k][c].size()) return false;
    for (size_t v = 0; v < cells[c].size(); ++v) {
      const TBVertex& a = cells[c][v];
      const TBVertex& b = previous[k][c][v];
      if (!mpq_equal(a.X.Raw(), b.X.Raw()) || !mpq_equal(a.Y.Raw(), b.Y.Raw()) ||
          !mpq_equal(a.Z.Raw(), b.Z.Raw())) {
        return false;
      }
    }
  }
  return true;
}

/// The whole computation of large surface range(0) by the previous build.
void BM_LargePrevious(benchmark::State& state) {
  const TLargeSurface& s = LargeSurfaces()[static_cast<size_t>(state.range(0))];
  state.SetLabel(s.Name);
  Run(state, {s.Text}, s.Box, TEngine::kPrevious);
}

/// The whole computation of large surface range(0) by the program on
/// range(1) threads (0: every core), after checking its cells against the
/// previous build's.
void BM_LargeNew(benchmark::State& state) {
  const size_t k = static_cast<size_t>(state.range(0));
  const unsigned threads = static_cast<unsigned>(state.range(1));
  if (!EqualsThePreviousPath(k, threads)) {
    state.SkipWithError("the cells differ from the previous build's");
    return;
  }
  const TLargeSurface& s = LargeSurfaces()[k];
  state.SetLabel(std::string(s.Name) + ", " +
                 std::to_string(threads == 0 ? DefaultCellThreads() : threads) + " threads");
  Run(state, {s.Text}, s.Box, TEngine::kNew, threads);
}

/// Both engines run with the program's GMP memory functions, as in the program.
const bool kGmpMemoryInstalled = (InstallGmpMemoryFunctions(), true);

}  // namespace

BENCHMARK(BM_Smooth<TEngine::kOld>)
    ->Name("Smooth/Old")
    ->DenseRange(2, 9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth<TEngine::kNew>)
    ->Name("Smooth/New")
    ->DenseRange(2, 9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomConstants<TEngine::kOld>)
    ->Name("RandomConstants/Old")
    ->DenseRange(2, 9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomConstants<TEngine::kNew>)
    ->Name("RandomConstants/New")
    ->DenseRange(2, 9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sparse<TEngine::kOld>)
    ->Name("Sparse/Old")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sparse<TEngine::kNew>)
    ->Name("Sparse/New")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomCommand<TEngine::kOld>)
    ->Name("RandomCommand/Old")
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomCommand<TEngine::kNew>)
    ->Name("RandomCommand/New")
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);

// The speed goal: the previous build's path and the program's on one thread
// and on every core, each case run once per repetition (the skew lines
// surface takes seconds on the previous path); its output is checked first.
BENCHMARK(BM_LargePrevious)
    ->Name("Large/Previous")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeNew)
    ->Name("Large/New")
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
