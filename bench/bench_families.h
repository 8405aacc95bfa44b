#pragma once
/// The polynomial families of the exact-computation benchmarks, as the text a
/// user would type, and the whole computation of one surface with the frozen
/// earlier cell computation or the program's.

#include "tests/oracles/frozen_exact_cells.h"
#include "scene/state.h"
#include "surface/cell_to_polygon.h"
#include "surface/exact_pipeline.h"
#include "surface/polynomial_parser.h"
#include "view/polygon_tree.h"

#include <cstdint>
#include <random>
#include <string>

namespace bench_families {

/// One term a*x + b*y + c*z + k as the parser reads it: "axbyczk".
inline std::string Monomial(int a, int b, int c, int k) {
  std::string s;
  if (a > 0) s += std::to_string(a) + "x";
  if (b > 0) s += std::to_string(b) + "y";
  if (c > 0) s += std::to_string(c) + "z";
  return s + std::to_string(k);
}

/// Strictly concave constants, so every term takes part; box 200.
inline std::string SmoothFamily(int d) {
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

/// Which cell computation a run uses.
enum class TEngine { kOld, kNew };

/// Sizes of one computed surface.
struct TSurfaceSize {
  size_t pairs = 0;
  size_t polygons = 0;  // cells of three or more vertices
};

/// Parse, exact cells, polygons and ordering tree, as the worker does them.
/// Polygons and PolygonTree keep the result.
inline TSurfaceSize WholeComputation(const std::string& text, int32_t box, TEngine engine) {
  std::string s = text;
  NormalizePolynomialText(s);
  TBVectorList terms;
  ParsePolynomialTerms(s, terms, 0);
  const TBVertexListList cells = engine == TEngine::kOld
                                     ? reference::ComputeExactCells(terms, box, box, box)
                                     : ComputeExactCells(terms, box, box, box);
  Polygons.clear();
  for (const TBVertexList& c : cells) {
    if (c.size() > 2) Polygons.push_back(CellToPolygon(c, {0.6, 0.5, 1.0}));
  }
  const TSurfaceSize size{cells.size(), Polygons.size()};
  RebuildPolygonTree();
  return size;
}

/// Releases what WholeComputation left.
inline void ReleaseWholeComputation() {
  FreePolygonTree();
  PolygonTree.reset();
  Polygons.clear();
}

}  // namespace bench_families
