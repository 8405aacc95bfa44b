#pragma once
/// Polynomials of the exact-computation tests and benchmarks, as the text a
/// user would type.

#include <cstdio>
#include <string>

namespace exact_inputs {

/// One term a*x + b*y + c*z + k as the parser reads it: "axbyczk".
inline std::string Monomial(int a, int b, int c, int k) {
  std::string s;
  if (a > 0) s += std::to_string(a) + "x";
  if (b > 0) s += std::to_string(b) + "y";
  if (c > 0) s += std::to_string(c) + "z";
  return s + std::to_string(k);
}

/// Every monomial x^a y^b z^c with a + b + c <= D and strictly concave
/// constants, so every term takes part ("dense degree D"; meant for box 200).
inline std::string SmoothPolynomial(int d) {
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

/// The "skew lines" surface: N terms t*x and N terms t*y + z (t = 0 .. N-1)
/// with constants -60*t*t/N^2, interleaved (as the real-window tests' long
/// polynomial); every pair of a term from each line shares a polygon, so
/// there are about N*N polygons in the default box.
inline std::string SkewLinesPolynomial(int n) {
  const double c = 60.0 / (static_cast<double>(n) * n);
  std::string text = "max{";
  char constant[64];
  for (int t = 0; t < n; ++t) {
    std::snprintf(constant, sizeof constant, "%+.5f", -c * t * t);
    text += std::to_string(t) + "x" + constant + "," + std::to_string(t) + "y+z" + constant + ",";
  }
  text.back() = '}';
  return text;
}

}  // namespace exact_inputs
