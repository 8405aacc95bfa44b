#pragma once
/// Random tropical polynomials of degree 2 (10 terms) or 3 (20 terms): one
/// term per monomial with a random integer constant, as exact terms and as
/// the text shown in the edit line.

#include "exact/bvector.h"

#include <functional>
#include <string>

/// Term counts of the two random-polynomial commands.
inline constexpr int RandomDegree2TermCount = 10;
inline constexpr int RandomDegree3TermCount = 20;

/// The constant a generator value R in [0, 1) gives: trunc(R * 40 - 20),
/// from -20 (only for R = 0) to 19, with 0 twice as likely as any other.
int RandomTermConstant(double r);

/// Fills Terms with TermCount (10 or 20, at most 20) terms of the monomial
/// table, drawing one value from Random per term in table order, and returns
/// the polynomial text "max{ c0; c1+x; ... }". Terms is resized to TermCount.
std::string MakeRandomPolynomial(int termCount, const std::function<double()>& random,
                                 TBVectorList& terms);
