/*
 * Exact arithmetic on four-component rational vectors: a dot product, scaling, in-place addition,
 * a zero test and two normal forms that divide by the last non-zero component. All functions
 * except the dot product and the zero test change their vector argument in place.
 */
#include "tests/oracles/bvector_arithmetic.h"

TBruch DotBVector(const TBVector& a, const TBVector& b) {
  TBruch sum = a.X.Times(b.X);
  // One scratch rational is reused: each product is written straight into its raw value, then
  // added to the sum.
  TBruch t;
  mpq_mul(t.Raw(), a.Y.Raw(), b.Y.Raw());
  sum.Add(t);
  mpq_mul(t.Raw(), a.Z.Raw(), b.Z.Raw());
  sum.Add(t);
  mpq_mul(t.Raw(), a.W.Raw(), b.W.Raw());
  sum.Add(t);
  return sum;
}

void ScaleBVector(const TBruch& s, TBVector& v) {
  v.X.Mul(s);
  v.Y.Mul(s);
  v.Z.Mul(s);
  v.W.Mul(s);
}

void ScaleBVectorInt(int32_t n, TBVector& v) {
  v.X.MulInt(n);
  v.Y.MulInt(n);
  v.Z.MulInt(n);
  v.W.MulInt(n);
}

void AddBVector(TBVector& a, const TBVector& b) {
  a.X.Add(b.X);
  a.Y.Add(b.Y);
  a.Z.Add(b.Z);
  a.W.Add(b.W);
}

void NormalizeBVectorByLast(TBVector& v) {
  // The last non-zero component, W first; nothing to do for the zero vector.
  TBruch* pivot = !v.W.IsZero()   ? &v.W
                  : !v.Z.IsZero() ? &v.Z
                  : !v.Y.IsZero() ? &v.Y
                  : !v.X.IsZero() ? &v.X
                                  : nullptr;
  if (!pivot) return;
  TBruch* comps[4] = {&v.X, &v.Y, &v.Z, &v.W};
  for (TBruch* c : comps) {
    // The pivot is skipped so the others divide by its original value, and it is set to 1
    // afterwards. For example, (2,4,0,-2) becomes (-1,-2,0,1).
    if (c != pivot) c->Divide(*pivot);
  }
  pivot->SetRatio(1, 1);
}

void NormalizeBVectorByLastAbs(TBVector& v) {
  TBruch* pivot = !v.W.IsZero()   ? &v.W
                  : !v.Z.IsZero() ? &v.Z
                  : !v.Y.IsZero() ? &v.Y
                  : !v.X.IsZero() ? &v.X
                                  : nullptr;
  if (!pivot) return;
  // A copy is needed because the pivot is divided too and must not change partway through. The
  // pivot ends as 1 or -1, so (2,4,0,-2) becomes (1,2,0,-1).
  TBruch a = pivot->Abs();
  v.X.Divide(a);
  v.Y.Divide(a);
  v.Z.Divide(a);
  v.W.Divide(a);
}

bool IsZeroBVector(const TBVector& v) {
  return v.X.IsZero() && v.Y.IsZero() && v.Z.IsZero() && v.W.IsZero();
}
