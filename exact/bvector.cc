#include "exact/bvector.h"

#include <cmath>

namespace {

// One double as an exact number (see MakeBVector).
TBruch MakeBruch(double v) {
  if (!std::isfinite(v)) return TBruch();
  // The product is rounded once to a 64-bit significand (x87 extended).
  long double product = static_cast<long double>(RationalScale) * static_cast<long double>(v);
  long double t = truncl(product);
  TBruch b;
  if (t >= -2147483648.0L && t <= 2147483647.0L) {
    b.SetRatio(static_cast<int32_t>(t), RationalScale);
    return b;
  }
  // Outside the 32-bit range: build the numerator exactly from the
  // truncated extended value, mantissa times a power of two.
  int exp = 0;
  long double frac = frexpl(fabsl(t), &exp);  // |t| = frac * 2^exp, frac in [0.5, 1)
  unsigned long long mant = static_cast<unsigned long long>(ldexpl(frac, 64));
  mpz_t num, den;
  mpz_init(num);
  mpz_init_set_si(den, RationalScale);
  mpz_import(num, 1, 1, sizeof(mant), 0, 0, &mant);
  if (exp >= 64) {
    mpz_mul_2exp(num, num, static_cast<mp_bitcnt_t>(exp - 64));
  } else {
    mpz_tdiv_q_2exp(num, num, static_cast<mp_bitcnt_t>(64 - exp));
  }
  if (t < 0) mpz_neg(num, num);
  b.SetFraction(num, den);
  mpz_clear(num);
  mpz_clear(den);
  return b;
}

}  // namespace

TBVector MakeBVector(double vx, double vy, double vz, double vw) {
  return TBVector{MakeBruch(vx), MakeBruch(vy), MakeBruch(vz), MakeBruch(vw)};
}

bool BVectorToBVertex(TBVector& v, TBVertex& p) {
  if (v.W.IsZero()) return false;
  v.X.Divide(v.W);
  p.X = v.X;
  v.Y.Divide(v.W);
  p.Y = v.Y;
  v.Z.Divide(v.W);
  p.Z = v.Z;
  return true;
}

void ScaleBVertex(const TBruch& s, TBVertex& p) {
  p.X.Mul(s);
  p.Y.Mul(s);
  p.Z.Mul(s);
}

void AddBVertex(TBVertex& a, const TBVertex& b) {
  a.X.Add(b.X);
  a.Y.Add(b.Y);
  a.Z.Add(b.Z);
}

namespace {

// The last non-zero component of a point, Z first; null for the origin.
TBruch* LastNonZero(TBVertex& p) {
  if (!p.Z.IsZero()) return &p.Z;
  if (!p.Y.IsZero()) return &p.Y;
  if (!p.X.IsZero()) return &p.X;
  return nullptr;
}

}  // namespace

void NormalizeBVertexByLastAbs(TBVertex& p) {
  TBruch* pivot = LastNonZero(p);
  if (!pivot) return;
  TBruch a = pivot->Abs();
  p.X.Divide(a);
  p.Y.Divide(a);
  p.Z.Divide(a);
}

bool IsZeroBVertex(const TBVertex& p) { return p.X.IsZero() && p.Y.IsZero() && p.Z.IsZero(); }

bool EqualBVector(const TBVector& a, const TBVector& b) {
  return mpq_equal(a.X.Raw(), b.X.Raw()) && mpq_equal(a.Y.Raw(), b.Y.Raw()) &&
         mpq_equal(a.Z.Raw(), b.Z.Raw()) && mpq_equal(a.W.Raw(), b.W.Raw());
}
