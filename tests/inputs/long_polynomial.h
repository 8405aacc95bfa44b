#pragma once
/// The long polynomial of the real-window tests (tests/gui/harness.py): N
/// terms t*x and N terms t*y + z for t = 0 .. N-1, with constants -c*t*t
/// (c = 60 / N^2, five decimals) that keep the surface in the default box.
/// Every pair of a term from each line shares a polygon, so its surface has
/// about N*N polygons, which its ordering tree cuts into many more.

#include <cstdio>
#include <string>

namespace tree_inputs {

/// The polynomial text for N, character for character as the harness
/// writes it.
inline std::string LongPolynomialText(int n) {
  const double c = 60.0 / (static_cast<double>(n) * n);
  std::string text = "max{";
  char term[64];
  for (int t = 0; t < n; ++t) {
    const double constant = -c * t * t;
    std::snprintf(term, sizeof term, "%s%dx%+.5f,%dy+z%+.5f", t ? "," : "", t, constant, t,
                  constant);
    text += term;
  }
  return text + "}";
}

}  // namespace tree_inputs
