#pragma once
/// The program's exact rational number: one GMP rational held by value.

#include <gmp.h>

#include <cstdint>
#include <string>

/// An exact rational number. Copy makes a new number with the same value,
/// move steals the storage; in-place operations change *this, Abs and Times
/// return a new number. Values are reduced to lowest terms when set from a
/// pair; no value the program reads depends on the form.
class TBruch {
public:
  /// The number 0/1.
  TBruch();
  /// Num/Den with Den positive (CreateRatio).
  TBruch(int32_t num, int32_t den);
  /// A copy of Other.
  TBruch(const TBruch& other);
  TBruch(TBruch&& other) noexcept;
  TBruch& operator=(const TBruch& other);
  TBruch& operator=(TBruch&& other) noexcept;
  ~TBruch();

  /// Num/Den with Den positive, as a new number.
  static TBruch CreateRatio(int32_t num, int32_t den) { return TBruch(num, den); }

  /// The value as a double, rounded toward zero.
  double ToDouble() const;
  bool IsZero() const;
  bool IsNegative() const;
  /// Sign of the value: -1, 0 or 1.
  int Sign() const;

  /// A new number: the absolute value.
  TBruch Abs() const;
  /// A new number: the product of this number and Other.
  TBruch Times(const TBruch& other) const;

  void Mul(const TBruch& other);
  void MulInt(int32_t n);
  /// Divides by Other; Other must not be zero.
  void Divide(const TBruch& other);
  void Add(const TBruch& other);
  void Subtract(const TBruch& other);
  void SetRatio(int32_t num, int32_t den);
  /// Sets the value to numerator/denominator; the denominator must not be zero.
  void SetFraction(mpz_srcptr num, mpz_srcptr den);

  /// "num/den" in decimal.
  std::string ToString() const;

  /// The GMP rational, for the arithmetic kernels that must avoid temporaries.
  mpq_ptr Raw() { return q_; }
  mpq_srcptr Raw() const { return q_; }

private:
  mpq_t q_;
};
