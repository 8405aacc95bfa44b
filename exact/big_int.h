#pragma once
/// The program's exact integer: one GMP integer held by value, beside TBruch,
/// for the integer kernels (cell engine, number formatting).

#include <gmp.h>

#include <cstdint>

/// A GMP integer held by value; copy sets the value into existing storage,
/// move swaps the storage.
class TBigInt {
public:
  /// Zero.
  TBigInt() { mpz_init(z_); }
  /// The value V.
  explicit TBigInt(int64_t v) { mpz_init_set_si(z_, v); }
  TBigInt(const TBigInt& o) { mpz_init_set(z_, o.z_); }
  TBigInt(TBigInt&& o) noexcept {
    mpz_init(z_);
    mpz_swap(z_, o.z_);
  }
  TBigInt& operator=(const TBigInt& o) {
    mpz_set(z_, o.z_);
    return *this;
  }
  TBigInt& operator=(TBigInt&& o) noexcept {
    mpz_swap(z_, o.z_);
    return *this;
  }
  ~TBigInt() { mpz_clear(z_); }
  /// The GMP integer itself.
  mpz_ptr Raw() { return z_; }
  mpz_srcptr Raw() const { return z_; }

private:
  mpz_t z_;
};
