/*
 * Wraps one GMP mpq_t in TBruch. Each constructor initialises q_ before using it and the
 * destructor clears it, so every object owns one live rational. Arithmetic works in place on q_
 * through GMP. SetRatio and SetFraction canonicalize after setting the parts. ToString frees GMP's
 * strings with GMP's own free function.
 */
#include "exact/bruch.h"

#include <utility>

TBruch::TBruch() { mpq_init(q_); }

TBruch::TBruch(int32_t num, int32_t den) {
  mpq_init(q_);
  SetRatio(num, den);
}

TBruch::TBruch(const TBruch& other) {
  mpq_init(q_);
  mpq_set(q_, other.q_);
}

TBruch::TBruch(TBruch&& other) noexcept {
  // Steal the limbs and leave the source a valid zero.
  *q_ = *other.q_;
  // Without this re-initialisation, both objects would clear the same limbs.
  mpq_init(other.q_);
}

TBruch& TBruch::operator=(const TBruch& other) {
  if (this != &other) mpq_set(q_, other.q_);
  return *this;
}

TBruch& TBruch::operator=(TBruch&& other) noexcept {
  if (this != &other) mpq_swap(q_, other.q_);
  return *this;
}

TBruch::~TBruch() { mpq_clear(q_); }

double TBruch::ToDouble() const { return mpq_get_d(q_); }
bool TBruch::IsZero() const { return mpq_sgn(q_) == 0; }
bool TBruch::IsNegative() const { return mpq_sgn(q_) < 0; }
int TBruch::Sign() const { return mpq_sgn(q_); }

TBruch TBruch::Abs() const {
  TBruch r(*this);
  mpq_abs(r.q_, r.q_);
  return r;
}

TBruch TBruch::Times(const TBruch& other) const {
  TBruch r;
  mpq_mul(r.q_, q_, other.q_);
  return r;
}

void TBruch::Mul(const TBruch& other) { mpq_mul(q_, q_, other.q_); }

void TBruch::MulInt(int32_t n) {
  // Negating alone keeps the value in lowest terms, so no canonicalize is needed.
  if (n == -1) {
    mpq_neg(q_, q_);
    return;
  }
  // Scaling the numerator by n keeps the value exact; canonicalize so that
  // a zero factor leaves 0/1 and common factors do not linger.
  mpz_mul_si(mpq_numref(q_), mpq_numref(q_), n);
  mpq_canonicalize(q_);
}

void TBruch::Divide(const TBruch& other) { mpq_div(q_, q_, other.q_); }
void TBruch::Add(const TBruch& other) { mpq_add(q_, q_, other.q_); }
void TBruch::Subtract(const TBruch& other) { mpq_sub(q_, q_, other.q_); }

void TBruch::SetRatio(int32_t num, int32_t den) {
  mpq_set_si(q_, num, static_cast<unsigned long>(den));
  // For example, SetRatio(250000, 100000) becomes 5/2.
  mpq_canonicalize(q_);
}

void TBruch::SetFraction(mpz_srcptr num, mpz_srcptr den) {
  mpq_set_num(q_, num);
  mpq_set_den(q_, den);
  mpq_canonicalize(q_);
}

std::string TBruch::ToString() const {
  // mpq_get_str gives "num" for integers; always show the slash form.
  char* num = mpz_get_str(nullptr, 10, mpq_numref(q_));
  char* den = mpz_get_str(nullptr, 10, mpq_denref(q_));
  std::string s = std::string(num) + "/" + den;
  void (*freefunc)(void*, size_t);
  // Gets the free function GMP currently uses, which is the one mpz_get_str allocated with; each
  // block's size is its string length plus the terminator.
  mp_get_memory_functions(nullptr, nullptr, &freefunc);
  freefunc(num, std::char_traits<char>::length(num) + 1);
  freefunc(den, std::char_traits<char>::length(den) + 1);
  return s;
}
