#include "surface/random_polynomial.h"

#include <algorithm>
#include <cmath>

namespace {

/// One monomial: its exponents of x, y and z and the text after the constant.
struct TMonomial {
  int X, Y, Z;
  const char* Piece;
};

/// Every monomial of total degree at most 3; degree 2 uses the first ten.
constexpr TMonomial MonomialTable[RandomDegree3TermCount] = {
    {0, 0, 0, ""},      {1, 0, 0, "+x"},    {0, 1, 0, "+y"},     {0, 0, 1, "+z"},
    {1, 1, 0, "+x+y"},  {0, 1, 1, "+y+z"},  {1, 0, 1, "+x+z"},   {2, 0, 0, "+2x"},
    {0, 2, 0, "+2y"},   {0, 0, 2, "+2z"},   {1, 1, 1, "+x+y+z"}, {2, 1, 0, "+2x+y"},
    {1, 2, 0, "+x+2y"}, {0, 2, 1, "+2y+z"}, {0, 1, 2, "+y+2z"},  {2, 0, 1, "+2x+z"},
    {1, 0, 2, "+x+2z"}, {3, 0, 0, "+3x"},   {0, 3, 0, "+3y"},    {0, 0, 3, "+3z"},
};

}  // namespace

int RandomTermConstant(double r) {
  // Truncation toward zero, not floor: it is what makes 0 twice as likely.
  return static_cast<int>(std::trunc(r * 40.0 - 20.0));
}

std::string MakeRandomPolynomial(int termCount, const std::function<double()>& random,
                                 TBVectorList& terms) {
  const int n = std::clamp(termCount, 0, RandomDegree3TermCount);
  terms.resize(static_cast<std::size_t>(n));
  std::string text = "max{ ";
  for (int k = 0; k < n; ++k) {
    const TMonomial& m = MonomialTable[k];
    const int v = RandomTermConstant(random());
    text += std::to_string(v);
    text += m.Piece;
    text += k < n - 1 ? "; " : " }";
    terms[static_cast<std::size_t>(k)] = MakeBVector(m.X, m.Y, m.Z, v);
  }
  return text;
}
