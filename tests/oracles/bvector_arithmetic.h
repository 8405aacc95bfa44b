#pragma once
/// The exact vector arithmetic of the rational double description: dot
/// product, scaling, sum, the zero test and the normal forms by the last
/// component. The program's integer engine needs none of it; the oracles
/// compute with it exactly as the program once did.

#include "exact/bvector.h"

#include <cstdint>

/// A.X*B.X + A.Y*B.Y + A.Z*B.Z + A.W*B.W.
TBruch DotBVector(const TBVector& a, const TBVector& b);

/// Multiplies every component of V by S.
void ScaleBVector(const TBruch& s, TBVector& v);
/// Multiplies every component of V by N.
void ScaleBVectorInt(int32_t n, TBVector& v);
/// A := A + B.
void AddBVector(TBVector& a, const TBVector& b);

/// Divides V by its last non-zero component (which becomes 1).
void NormalizeBVectorByLast(TBVector& v);
/// Divides V by the absolute value of its last non-zero component.
void NormalizeBVectorByLastAbs(TBVector& v);

/// True when every component of V is zero.
bool IsZeroBVector(const TBVector& v);
