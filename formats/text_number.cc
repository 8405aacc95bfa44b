/*
 * Writes a double in fixed-point text by exact integer arithmetic: its binary mantissa and
 * exponent become a GMP fraction, which is scaled by a power of ten, rounded half away from zero
 * and split into digits around the point. FormatTextNumber only wraps AppendTextNumber.
 */
#include "formats/text_number.h"

#include "exact/big_int.h"

#include <algorithm>
#include <cmath>

namespace {

/// Decimal digits of Z (Z > 0).
std::string Digits(mpz_srcptr z) {
  std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(s.data(), 10, z);
  // mpz_sizeinbase may count one digit too many, so the string is cut at the terminating zero that
  // mpz_get_str wrote.
  s.resize(std::char_traits<char>::length(s.c_str()));
  return s;
}

}  // namespace

void AppendTextNumber(std::string& out, double value, int decimals) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::signbit(value)) out += '-';
  if (std::isinf(value)) {
    out += "Inf";
    return;
  }
  decimals = std::max(decimals, 0);
  const double magnitude = std::fabs(value);

  // Number of integer digits k (0 below 1): the places kept are
  // min(decimals, 16 - k), negative when integer digits must be rounded too.
  TBigInt whole;
  mpz_set_d(whole.Raw(), magnitude);
  // k counts the digits of the truncated integer part: for 123.45, whole is 123 and k is 3, so at
  // most 13 places are kept.
  const int k = mpz_sgn(whole.Raw()) == 0 ? 0 : static_cast<int>(Digits(whole.Raw()).size());
  const int kept = std::min(decimals, kTextSignificantDigits - k);

  // magnitude = mant * 2^exp exactly; scaled = magnitude * 10^kept as the
  // fraction num / den; rounded = floor((2 num + den) / (2 den)).
  int exp = 0;
  const double mant = std::frexp(magnitude, &exp);
  TBigInt num, den, ten, rounded;
  mpz_set_d(num.Raw(), std::ldexp(mant, 53));  // exact: 53-bit integer
  exp -= 53;
  mpz_set_ui(den.Raw(), 1);
  if (exp >= 0) {
    mpz_mul_2exp(num.Raw(), num.Raw(), static_cast<mp_bitcnt_t>(exp));
  } else {
    mpz_mul_2exp(den.Raw(), den.Raw(), static_cast<mp_bitcnt_t>(-exp));
  }
  mpz_ui_pow_ui(ten.Raw(), 10, static_cast<unsigned long>(kept >= 0 ? kept : -kept));
  if (kept >= 0) {
    mpz_mul(num.Raw(), num.Raw(), ten.Raw());
  } else {
    mpz_mul(den.Raw(), den.Raw(), ten.Raw());
  }
  mpz_mul_2exp(num.Raw(), num.Raw(), 1);
  mpz_add(num.Raw(), num.Raw(), den.Raw());
  mpz_mul_2exp(den.Raw(), den.Raw(), 1);
  // For 2.5 with kept 0: num/den is 2.5, so (2 num + den) / (2 den) is 3 exactly and rounded is 3;
  // halves go up, and the sign was written apart.
  mpz_fdiv_q(rounded.Raw(), num.Raw(), den.Raw());

  std::string digits = mpz_sgn(rounded.Raw()) == 0 ? std::string("0") : Digits(rounded.Raw());
  if (kept >= 0) {
    const size_t places = static_cast<size_t>(kept);
    // Pads so that a digit stands before the point: rounded 5 with 3 places becomes "0005",
    // written "0.005".
    if (digits.size() < places + 1) digits.insert(0, places + 1 - digits.size(), '0');
    out.append(digits, 0, digits.size() - places);
    out += '.';
    out.append(digits, digits.size() - places, places);
    out.append(static_cast<size_t>(decimals - kept), '0');
  } else {
    // For 1e20, k is 21 and kept is -5, so rounded has 16 digits and five zeros restore its scale.
    if (digits != "0") digits.append(static_cast<size_t>(-kept), '0');
    out += digits;
    out += '.';
    out.append(static_cast<size_t>(decimals), '0');
  }
}

std::string FormatTextNumber(double value, int decimals) {
  std::string out;
  AppendTextNumber(out, value, decimals);
  return out;
}
