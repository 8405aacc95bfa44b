#pragma once
/// Exact four-component vectors (terms, inequality rows, cone generators)
/// and exact three-component points, with the few operations built on them.

#include "exact/bruch.h"

#include <vector>

/// Denominator of every number that enters the exact world from a double.
inline constexpr int32_t RationalScale = 100000;

/// Exact homogeneous vector (X, Y, Z, W): a term a*x+b*y+c*z+d, an inequality
/// row (row . (x,y,z,w) >= 0) or a cone generator, by use.
struct TBVector {
  TBruch X, Y, Z, W;
};

/// Exact point.
struct TBVertex {
  TBruch X, Y, Z;
};

using TBVectorList = std::vector<TBVector>;
using TBVertexList = std::vector<TBVertex>;
using TBVectorListList = std::vector<TBVectorList>;
using TBVertexListList = std::vector<TBVertexList>;

/// The four doubles as an exact vector, X first; each component is
/// trunc(100000 * v) formed in extended precision, over 100000. A product
/// outside the 32-bit range is carried exactly; a non-finite v gives 0.
TBVector MakeBVector(double vx, double vy, double vz, double vw);

/// The affine point (x/w, y/w, z/w) of V when V.W is not zero; V's X, Y, Z
/// are divided by W in place. Returns false and writes nothing otherwise.
bool BVectorToBVertex(TBVector& v, TBVertex& p);

void ScaleBVertex(const TBruch& s, TBVertex& p);
void AddBVertex(TBVertex& a, const TBVertex& b);

/// Divides P by the absolute value of its last non-zero component.
void NormalizeBVertexByLastAbs(TBVertex& p);

/// True when every component of P is zero.
bool IsZeroBVertex(const TBVertex& p);
/// True when A - B is the zero vector.
bool EqualBVector(const TBVector& a, const TBVector& b);
