// The whole computation of a surface (parse, exact cells, polygons, ordering
// tree) with the frozen earlier cell computation ("Old") and the program's
// ("New"), side by side in one run. Families: dense smooth surfaces (every
// monomial x^a y^b z^c with a + b + c <= d and strictly concave constants),
// dense surfaces with random constants, sparse surfaces (40 random monomials
// with exponents up to 12) and the random degree-2/3 surfaces of the
// random-polynomial command.
#include "bench/reference_engine/reference_engine.h"
#include "scene/state.h"
#include "surface/computation.h"
#include "surface/exact_pipeline.h"
#include "surface/polynomial_parser.h"
#include "surface/random_polynomial.h"
#include "view/polygon_tree.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

/// One term a*x + b*y + c*z + k as the parser reads it: "axbyczk".
std::string Monomial(int a, int b, int c, int k) {
  std::string s;
  if (a > 0) s += std::to_string(a) + "x";
  if (b > 0) s += std::to_string(b) + "y";
  if (c > 0) s += std::to_string(c) + "z";
  return s + std::to_string(k);
}

/// Strictly concave constants, so every term takes part; box 200.
std::string SmoothFamily(int d) {
  std::string text = "max{";
  for (int a = 0; a <= d; ++a)
    for (int b = 0; a + b <= d; ++b)
      for (int c = 0; a + b + c <= d; ++c) {
        const int e = d - a - b - c;
        const int k = -(10 * (a * a + b * b + c * c + e * e) + a * b + 2 * a * c + 3 * b * c);
        text += Monomial(a, b, c, k) + ",";
      }
  text.back() = '}';
  return text;
}

/// Random constants in -20..19 from a fixed seed; box 40.
std::string RandomFamily(int d) {
  std::mt19937 gen(12345u + static_cast<unsigned>(d));
  std::uniform_int_distribution<int> constant(-20, 19);
  std::string text = "max{";
  for (int a = 0; a <= d; ++a)
    for (int b = 0; a + b <= d; ++b)
      for (int c = 0; a + b + c <= d; ++c) text += Monomial(a, b, c, constant(gen)) + ",";
  text.back() = '}';
  return text;
}

/// 40 random monomials with exponents 0..12 and constants -200..199; box 200.
std::string SparseFamily(int seed) {
  std::mt19937 gen(777u + static_cast<unsigned>(seed));
  std::uniform_int_distribution<int> exponent(0, 12), constant(-200, 199);
  std::string text = "max{";
  for (int t = 0; t < 40; ++t) {
    const int a = exponent(gen), b = exponent(gen), c = exponent(gen);
    text += Monomial(a, b, c, constant(gen)) + ",";
  }
  text.back() = '}';
  return text;
}

/// Which cell computation a run uses.
enum class TEngine { kOld, kNew };

/// Parse, exact cells, polygons and ordering tree, as the worker does them.
void Run(benchmark::State& state, const std::string& text, int32_t box, TEngine engine) {
  size_t pairs = 0, polygons = 0, terms = 0;
  for (auto _ : state) {
    std::string s = text;
    NormalizePolynomialText(s);
    TBVectorList parsed;
    ParsePolynomialTerms(s, parsed, 0);
    terms = parsed.size();
    const TBVertexListList cells = engine == TEngine::kOld
                                       ? reference::ComputeExactCells(parsed, box, box, box)
                                       : ComputeExactCells(parsed, box, box, box);
    pairs = cells.size();
    Polygons.clear();
    for (const TBVertexList& c : cells) {
      if (c.size() > 2) Polygons.push_back(CellToPolygon(c, {0.6, 0.5, 1.0}));
    }
    polygons = Polygons.size();
    RebuildPolygonTree();
    benchmark::DoNotOptimize(PolygonTree.get());
  }
  FreePolygonTree();
  PolygonTree.reset();
  Polygons.clear();
  state.counters["terms"] = static_cast<double>(terms);
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["2cells"] = static_cast<double>(polygons);
}

template <TEngine E>
void BM_Smooth(benchmark::State& state) {
  Run(state, SmoothFamily(static_cast<int>(state.range(0))), 200, E);
}

template <TEngine E>
void BM_RandomConstants(benchmark::State& state) {
  Run(state, RandomFamily(static_cast<int>(state.range(0))), 40, E);
}

template <TEngine E>
void BM_Sparse(benchmark::State& state) {
  Run(state, SparseFamily(static_cast<int>(state.range(0))), 200, E);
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
  size_t pairs = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      std::string s = text;
      NormalizePolynomialText(s);
      TBVectorList parsed;
      ParsePolynomialTerms(s, parsed, 0);
      const TBVertexListList cells = E == TEngine::kOld
                                         ? reference::ComputeExactCells(parsed, 40, 40, 40)
                                         : ComputeExactCells(parsed, 40, 40, 40);
      pairs = cells.size();
      Polygons.clear();
      for (const TBVertexList& c : cells) {
        if (c.size() > 2) Polygons.push_back(CellToPolygon(c, {0.6, 0.5, 1.0}));
      }
      RebuildPolygonTree();
      benchmark::DoNotOptimize(PolygonTree.get());
    }
  }
  FreePolygonTree();
  PolygonTree.reset();
  Polygons.clear();
  state.counters["pairs"] = static_cast<double>(pairs);
}

}  // namespace

BENCHMARK(BM_Smooth<TEngine::kOld>)->Name("Smooth/Old")->DenseRange(2, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth<TEngine::kNew>)->Name("Smooth/New")->DenseRange(2, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomConstants<TEngine::kOld>)->Name("RandomConstants/Old")->DenseRange(2, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomConstants<TEngine::kNew>)->Name("RandomConstants/New")->DenseRange(2, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sparse<TEngine::kOld>)->Name("Sparse/Old")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sparse<TEngine::kNew>)->Name("Sparse/New")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomCommand<TEngine::kOld>)->Name("RandomCommand/Old")->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomCommand<TEngine::kNew>)->Name("RandomCommand/New")->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
