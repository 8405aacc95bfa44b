#pragma once
/// Helpers for the cell tests: terms from integers and readable vector texts.

#include "exact/bvector.h"
#include "surface/polynomial_parser.h"
#include "tests/inputs/polynomial_terms.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cells_test {

/// "num/den", or "num" for an integer.
inline std::string Text(const TBruch& b) {
  std::unique_ptr<char, void (*)(void*)> s(mpq_get_str(nullptr, 10, b.Raw()), free);
  return s.get();
}

/// Term a*x + b*y + c*z + d from doubles, as the parser would make it.
inline TBVector Term(double a, double b, double c, double d) { return MakeBVector(a, b, c, d); }

/// The point (x, y, z) from doubles, as the parser would make its numbers.
inline TBVertex Point(double x, double y, double z) {
  TBVector v = MakeBVector(x, y, z, 0);
  return TBVertex{std::move(v.X), std::move(v.Y), std::move(v.Z)};
}

/// "(a, b, ...)" of the given texts, appended piece by piece (GCC 12 warns
/// falsely, -Wrestrict, on "(" + text).
inline std::string Tuple(std::initializer_list<std::string> parts) {
  std::string out = "(";
  bool first = true;
  for (const std::string& part : parts) {
    if (!first) out += ", ";
    out += part;
    first = false;
  }
  return out += ")";
}

/// "(x, y, z, w)" with every component as "num/den" or "num".
inline std::string Text(const TBVector& v) {
  return Tuple({Text(v.X), Text(v.Y), Text(v.Z), Text(v.W)});
}

/// "(x, y, z)".
inline std::string Text(const TBVertex& p) { return Tuple({Text(p.X), Text(p.Y), Text(p.Z)}); }

/// The texts of a list, one entry per element.
template <class List>
std::vector<std::string> Texts(const List& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(Text(e));
  return out;
}

using exact_inputs::TermsOf;

/// The terms of max{0, x, y, z}.
inline TBVectorList MaxZeroXYZ() {
  return {Term(0, 0, 0, 0), Term(1, 0, 0, 0), Term(0, 1, 0, 0), Term(0, 0, 1, 0)};
}

}  // namespace cells_test
