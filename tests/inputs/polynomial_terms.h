#pragma once
/// The terms of a polynomial text, for the exact-computation tests and
/// benchmarks.

#include "exact/bvector.h"
#include "surface/polynomial_parser.h"

#include <string>

namespace exact_inputs {

/// The terms of a polynomial text, as the draw command makes them.
inline TBVectorList TermsOf(const std::string& text) {
  std::string s = text;
  NormalizePolynomialText(s);
  TBVectorList terms;
  ParsePolynomialTerms(s, terms, 0);
  return terms;
}

}  // namespace exact_inputs
