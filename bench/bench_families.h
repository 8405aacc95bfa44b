#pragma once
/// The polynomial families of the exact-computation benchmarks, as the text a
/// user would type, and the whole computation of one surface with the frozen
/// earlier cell computation or the program's.

#include "tests/oracles/frozen_exact_cells.h"
#include "tests/oracles/frozen_region_cells.h"
#include "tests/inputs/exact_inputs.h"
#include "tests/inputs/polynomial_terms.h"
#include "scene/state.h"
#include "surface/cell_systems.h"
#include "surface/cell_to_polygon.h"
#include "surface/exact_pipeline.h"
#include "surface/polynomial_parser.h"
#include "view/polygon_tree.h"

#include <cstdint>
#include <random>
#include <string>

namespace bench_families {

using exact_inputs::Monomial;

/// Strictly concave constants, so every term takes part; box 200.
inline std::string SmoothFamily(int d) { return exact_inputs::SmoothPolynomial(d); }

/// Random constants in -20..19 from a fixed seed; box 40.
inline std::string RandomFamily(int d) {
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
inline std::string SparseFamily(int seed) {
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

/// Which cell computation a run uses: the frozen one from before the region
/// test, the frozen one of the previous build (region test, a solve per
/// cell, insertion order, one thread) or the program's.
enum class TEngine { kOld, kPrevious, kNew };

/// The exact cells of Terms by Engine; the program's on Threads threads
/// (0: every core).
inline TBVertexListList EngineCells(const TBVectorList& terms, int32_t box, TEngine engine,
                                    unsigned threads = 0) {
  switch (engine) {
    case TEngine::kOld:
      return reference::ComputeExactCells(terms, box, box, box);
    case TEngine::kPrevious:
      return previous::ComputeExactCells(terms, box, box, box);
    default:
      return ComputeExactCells(terms, box, box, box, threads);
  }
}

using exact_inputs::TermsOf;

/// Sizes of one computed surface.
struct TSurfaceSize {
  size_t pairs = 0;
  size_t polygons = 0;  // cells of three or more vertices
};

/// Parse, exact cells, polygons and ordering tree, as the worker does them.
/// Polygons and PolygonTree keep the result.
inline TSurfaceSize WholeComputation(const std::string& text, int32_t box, TEngine engine,
                                     unsigned threads = 0) {
  const TColor color{0.6, 0.5, 1.0};
  const TBVectorList terms = TermsOf(text);
  TSurfaceSize size;
  Polygons.clear();
  if (engine == TEngine::kNew) {
    // As the worker: each cell converted on the thread that made it.
    Polygons = ComputeSurfacePolygons(terms, box, box, box, color, threads);
    TBVectorList unique = terms;
    RemoveDuplicateTerms(unique);
    size.pairs = unique.size() * (unique.size() - 1) / 2;
  } else {
    // The earlier builds: all cells first, then the conversion and the
    // tree; the exact cells are released last.
    const TBVertexListList cells = EngineCells(terms, box, engine, threads);
    for (const TBVertexList& c : cells) {
      if (c.size() > 2) Polygons.push_back(CellToPolygon(c, color));
    }
    size.pairs = cells.size();
    size.polygons = Polygons.size();
    RebuildPolygonTree();
    return size;
  }
  size.polygons = Polygons.size();
  RebuildPolygonTree();
  return size;
}

/// Releases what WholeComputation left.
inline void ReleaseWholeComputation() { ReleaseSurface(); }

}  // namespace bench_families
