#include "surface/double_description_engine.h"

#include <algorithm>
#include <cstdlib>

namespace {

using u128 = unsigned __int128;

constexpr int64_t kSmallLimit = int64_t{1} << 62;
// Generators are reduced by their common factor only once a coordinate
// reaches 2^40. Below that a new generator is kept as combined: the four
// gcds would cost more than the combination itself, and most generators of
// ordinary surfaces never get that large. 2^40 still leaves 22 bits below
// kSmallLimit, room for the growth of a few more combinations before an
// unreduced value would push a cell into the GMP engine for nothing. Any
// positive multiple of a generator does as well as the generator, so the
// value changes speed only, never a result.
constexpr int kReduceBits = 40;

u128 Abs128(__int128 v) { return v < 0 ? -static_cast<u128>(v) : static_cast<u128>(v); }

int Ctz128(u128 v) {
  const uint64_t lo = static_cast<uint64_t>(v);
  if (lo != 0) return __builtin_ctzll(lo);
  return 64 + __builtin_ctzll(static_cast<uint64_t>(v >> 64));
}

// Binary gcd of two unsigned 128-bit values.
u128 Gcd128(u128 a, u128 b) {
  if (a == 0) return b;
  if (b == 0) return a;
  if ((a >> 64) == 0 && (b >> 64) == 0) {
    uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
    const int shift = __builtin_ctzll(x | y);
    x >>= __builtin_ctzll(x);
    while (y != 0) {
      y >>= __builtin_ctzll(y);
      if (x > y) std::swap(x, y);
      y -= x;
    }
    return static_cast<u128>(x) << shift;
  }
  const int shift = Ctz128(a | b);
  a >>= Ctz128(a);
  while (b != 0) {
    b >>= Ctz128(b);
    if (a > b) std::swap(a, b);
    b -= a;
  }
  return a << shift;
}

// Index of the last non-zero of four coordinates, -1 for the zero vector.
template <class Pred>
int LastNonZero(Pred nonZero) {
  for (int k = 3; k >= 0; --k) {
    if (nonZero(k)) return k;
  }
  return -1;
}

// Z := V.
void SetFrom128(mpz_ptr z, __int128 v) {
  const u128 m = Abs128(v);
  mpz_set_ui(z, static_cast<unsigned long>(m >> 64));
  mpz_mul_2exp(z, z, 64);
  mpz_add_ui(z, z, static_cast<unsigned long>(m));
  if (v < 0) mpz_neg(z, z);
}

}  // namespace

// ---- 64-bit arithmetic --------------------------------------------------

void TSmallArith::DotRow(Dot& out, const Row* row, const Coord* g) {
  out = static_cast<__int128>(row[0]) * g[0] + static_cast<__int128>(row[1]) * g[1] +
        static_cast<__int128>(row[2]) * g[2] + static_cast<__int128>(row[3]) * g[3];
}

bool TSmallArith::Combine(Coord* out, const Dot& a, const Coord* q, const Dot& b, const Coord* p) {
  // u = a*q - b*p = a*q + (-b)*p, both factors positive; common factors of
  // a and -b are taken out first, those of u afterwards.
  u128 ua = static_cast<u128>(a), ub = Abs128(b);
  const u128 g = Gcd128(ua, ub);
  if (g != 1) {
    ua /= g;
    ub /= g;
  }
  __int128 u[4];
  if ((ua >> 63) == 0 && (ub >> 63) == 0) {
    // Factors below 2^63 and coordinates below 2^62: no product or sum can overflow.
    const __int128 fa = static_cast<__int128>(ua), fb = static_cast<__int128>(ub);
    for (int k = 0; k < 4; ++k) u[k] = fa * q[k] + fb * p[k];
  } else {
    if ((ua >> 126) != 0 || (ub >> 126) != 0) return false;
    const __int128 fa = static_cast<__int128>(ua), fb = static_cast<__int128>(ub);
    for (int k = 0; k < 4; ++k) {
      __int128 s, t;
      if (__builtin_mul_overflow(fa, static_cast<__int128>(q[k]), &s)) return false;
      if (__builtin_mul_overflow(fb, static_cast<__int128>(p[k]), &t)) return false;
      if (__builtin_add_overflow(s, t, &u[k])) return false;
    }
  }
  // Common factors are only taken out once the coordinates grow: any
  // positive multiple of a generator does as well, and small values stay cheap.
  u128 largest = 0;
  for (int k = 0; k < 4; ++k) largest |= Abs128(u[k]);
  u128 common = 1;
  if ((largest >> kReduceBits) != 0) {
    common = 0;
    for (int k = 0; k < 4 && common != 1; ++k) common = Gcd128(common, Abs128(u[k]));
  }
  for (int k = 0; k < 4; ++k) {
    const __int128 v = common > 1 ? u[k] / static_cast<__int128>(common) : u[k];
    if (v >= kSmallLimit || v <= -kSmallLimit) return false;
    out[k] = static_cast<int64_t>(v);
  }
  return true;
}

void TSmallArith::ToBVector(const Coord* g, TBVector& v) {
  TBruch* comps[4] = {&v.X, &v.Y, &v.Z, &v.W};
  const int last = LastNonZero([g](int k) { return g[k] != 0; });
  const uint64_t den = last < 0 ? 1 : static_cast<uint64_t>(std::llabs(g[last]));
  for (int k = 0; k < 4; ++k) {
    mpq_set_si(comps[k]->Raw(), g[k], den);
    mpq_canonicalize(comps[k]->Raw());
  }
}

// ---- generators from rows -----------------------------------------------

void TMinorArith::DotRow(Dot& out, const Row* row, const Coord* g) {
  // Rows below 2^29, generators below 2^90: each product below 2^119.
  out = row[0] * g[0] + row[1] * g[1] + row[2] * g[2] + row[3] * g[3];
}

void TMinorArith::MakeFromRows(Coord* out, const Row* r, const Row* s, const Row* h,
                               const int64_t* inside) {
  // The 2 by 2 minors of R and S (below 2^59), then each component the 3 by 3
  // minor of R, S and H without that column (below 2^90), signed so that
  // Out . X is the determinant of R, S, H and X.
  // Every product is of two 64-bit values, one instruction each.
  auto minor = [r, s](int a, int b) { return r[a] * s[b] - r[b] * s[a]; };
  auto times = [](int64_t a, int64_t b) { return static_cast<__int128>(a) * b; };
  const int64_t m01 = minor(0, 1), m02 = minor(0, 2), m03 = minor(0, 3);
  const int64_t m12 = minor(1, 2), m13 = minor(1, 3), m23 = minor(2, 3);
  out[0] = -(times(h[1], m23) - times(h[2], m13) + times(h[3], m12));
  out[1] = times(h[0], m23) - times(h[2], m03) + times(h[3], m02);
  out[2] = -(times(h[0], m13) - times(h[1], m03) + times(h[3], m01));
  out[3] = times(h[0], m12) - times(h[1], m02) + times(h[2], m01);
  // Below 2^125: Inside below 2^33.
  const __int128 side =
      inside[0] * out[0] + inside[1] * out[1] + inside[2] * out[2] + inside[3] * out[3];
  if (side < 0) {
    for (int k = 0; k < 4; ++k) out[k] = -out[k];
  }
}

void TMinorArith::ToBVector(const Coord* g, TBVector& v) {
  TBruch* comps[4] = {&v.X, &v.Y, &v.Z, &v.W};
  const int last = LastNonZero([g](int k) { return g[k] != 0; });
  TBigInt den(1);
  if (last >= 0) SetFrom128(den.Raw(), g[last] < 0 ? -g[last] : g[last]);
  for (int k = 0; k < 4; ++k) {
    SetFrom128(mpq_numref(comps[k]->Raw()), g[k]);
    mpz_set(mpq_denref(comps[k]->Raw()), den.Raw());
    mpq_canonicalize(comps[k]->Raw());
  }
}

// ---- GMP arithmetic -----------------------------------------------------

void TBigArith::DotRow(Dot& out, const Row* row, const Coord* g) {
  mpz_mul(out.Raw(), row[0].Raw(), g[0].Raw());
  mpz_addmul(out.Raw(), row[1].Raw(), g[1].Raw());
  mpz_addmul(out.Raw(), row[2].Raw(), g[2].Raw());
  mpz_addmul(out.Raw(), row[3].Raw(), g[3].Raw());
}

bool TBigArith::Combine(Coord* out, const Dot& a, const Coord* q, const Dot& b, const Coord* p) {
  mpz_neg(b_.Raw(), b.Raw());
  mpz_gcd(g_.Raw(), a.Raw(), b_.Raw());
  mpz_divexact(a_.Raw(), a.Raw(), g_.Raw());
  mpz_divexact(b_.Raw(), b_.Raw(), g_.Raw());
  mpz_set_ui(g_.Raw(), 0);
  for (int k = 0; k < 4; ++k) {
    mpz_mul(out[k].Raw(), a_.Raw(), q[k].Raw());
    mpz_addmul(out[k].Raw(), b_.Raw(), p[k].Raw());
    mpz_gcd(g_.Raw(), g_.Raw(), out[k].Raw());
  }
  if (mpz_sgn(g_.Raw()) != 0) {
    for (int k = 0; k < 4; ++k) mpz_divexact(out[k].Raw(), out[k].Raw(), g_.Raw());
  }
  return true;
}

void TBigArith::ToBVector(const Coord* g, TBVector& v) {
  TBruch* comps[4] = {&v.X, &v.Y, &v.Z, &v.W};
  const int last = LastNonZero([g](int k) { return mpz_sgn(g[k].Raw()) != 0; });
  for (int k = 0; k < 4; ++k) {
    mpq_set_num(comps[k]->Raw(), g[k].Raw());
    if (last < 0) {
      mpz_set_ui(mpq_denref(comps[k]->Raw()), 1);
    } else {
      mpz_abs(mpq_denref(comps[k]->Raw()), g[last].Raw());
    }
    mpq_canonicalize(comps[k]->Raw());
  }
}

// ---- the engine ---------------------------------------------------------

template <class Arith>
void TCutEngine<Arith>::ListTightRows(const std::vector<uint32_t>& gens) {
  // Each generator's tight rows, zero rows left out, ascending.
  tightBegin_.assign(1, 0);
  tightRows_.clear();
  for (uint32_t g : gens) {
    const uint64_t* bits = &bits_[g * words_];
    for (size_t w = 0; w < words_; ++w) {
      for (uint64_t b = bits[w] & ~zeroMask_[w]; b != 0; b &= b - 1) {
        tightRows_.push_back(
            static_cast<uint32_t>(64 * w + static_cast<size_t>(__builtin_ctzll(b))));
      }
    }
    tightBegin_.push_back(static_cast<uint32_t>(tightRows_.size()));
  }
}

template <class Arith>
bool TCutEngine<Arith>::Adjacent(size_t p, size_t b, uint32_t& first, uint32_t& second) const {
  // The rows tight on both P and the B-th listed generator; adjacent when
  // they hold two rows of different proportional classes (rank at least
  // 2): First, the lowest, and Second, the lowest of another class. The
  // listed generator has few tight rows, each looked up in P's bitset.
  const uint64_t* bp = &bits_[p * words_];
  auto tightOnP = [bp](uint32_t r) { return (bp[r / 64] >> (r % 64)) & 1u; };
  uint32_t k = tightBegin_[b];
  const uint32_t end = tightBegin_[b + 1];
  while (k < end && !tightOnP(tightRows_[k])) ++k;
  if (k == end) return false;
  first = tightRows_[k];
  const int32_t firstClass = proportionalClassOfRow_[first];
  for (++k; k < end; ++k) {
    const uint32_t r = tightRows_[k];
    if (proportionalClassOfRow_[r] != firstClass && tightOnP(r)) {
      second = r;
      return true;
    }
  }
  return false;
}

template <class Arith>
bool TCutEngine<Arith>::RowsFit(const TEngineRows<Row>& sys) {
  if constexpr (Arith::kMakesFromRows) {
    for (const Row* row : sys.rows) {
      for (int k = 0; k < 4; ++k) {
        if (row[k] >= Arith::kRowLimit || row[k] <= -Arith::kRowLimit) return false;
      }
    }
    // Every generator is a non-negative, non-zero mix of the first cone's
    // four, each tight on three of its rows and positive on the fourth: so
    // the sum of those rows is positive on every generator.
    for (int k = 0; k < 4; ++k) {
      inside_[k] = sys.rows[0][k] + sys.rows[1][k] + sys.rows[2][k] + sys.rows[3][k];
    }
  }
  return true;
}

template <class Arith>
TEngineResult TCutEngine<Arith>::Solve(const TEngineRows<Row>& sys) {
  const size_t m = sys.rows.size();
  count_ = 0;
  words_ = (m + 63) / 64;
  proportionalClassOfRow_ = sys.proportionalClassOfRow.data();
  rows_ = sys.rows.data();
  if (!RowsFit(sys)) return TEngineResult::kOverflow;
  MarkZeroRows(sys);
  StartCone(sys);
  for (size_t n = 4; n < m && count_ > 0; ++n) {
    if (!Cut(sys.rows[n], n)) {
      count_ = 0;
      return TEngineResult::kOverflow;
    }
  }
  return TEngineResult::kSolved;
}

template <class Arith>
void TCutEngine<Arith>::MarkZeroRows(const TEngineRows<Row>& sys) {
  // The zero rows as a bitset: tight on everything, they add no rank.
  const size_t m = sys.rows.size();
  zeroMask_.assign(words_, 0);
  for (size_t r = 0; r < m; ++r) {
    if (sys.proportionalClassOfRow[r] < 0) zeroMask_[r / 64] |= uint64_t{1} << (r % 64);
  }
}

template <class Arith>
void TCutEngine<Arith>::StartCone(const TEngineRows<Row>& sys) {
  // The first cone: -x, -y, -z and the corner, with their tight rows among 0..3.
  if (gens_.size() < 16) gens_.resize(16);
  const int64_t init[4][4] = {{-1, 0, 0, 0},
                              {0, -1, 0, 0},
                              {0, 0, -1, 0},
                              {sys.corner[0], sys.corner[1], sys.corner[2], sys.corner[3]}};
  for (int g = 0; g < 4; ++g) {
    for (int k = 0; k < 4; ++k) Arith::Set(gens_[4 * g + k], init[g][k]);
  }
  bits_.assign(4 * words_, 0);
  if (dots_.size() < 4) dots_.resize(4);
  for (size_t g = 0; g < 4; ++g) {
    for (size_t r = 0; r < 4; ++r) {
      arith_.DotRow(dots_[0], sys.rows[r], &gens_[4 * g]);
      // Row r gives 1 on generator r and 0 on the three others.
      if (Arith::Sign(dots_[0]) == 0) bits_[g * words_] |= uint64_t{1} << r;
    }
  }
  count_ = 4;
}

template <class Arith>
bool TCutEngine<Arith>::Cut(const Row* h, size_t n) {
  if (dots_.size() < count_) dots_.resize(count_);
  // Most rows leave every generator strictly inside: then the cut changes
  // nothing, and the lists are not formed.
  bool inside = true;
  for (size_t g = 0; g < count_; ++g) {
    arith_.DotRow(dots_[g], h, &gens_[4 * g]);
    inside &= Arith::Sign(dots_[g]) > 0;
  }
  if (inside) return true;
  pos_.clear();
  neg_.clear();
  zero_.clear();
  for (size_t g = 0; g < count_; ++g) {
    const int s = Arith::Sign(dots_[g]);
    (s > 0 ? pos_ : s < 0 ? neg_ : zero_).push_back(static_cast<uint32_t>(g));
  }
  // The new generators first, so the next list is sized once.
  made_.clear();
  ListTightRows(neg_);
  for (uint32_t p : pos_) {
    for (size_t b = 0; b < neg_.size(); ++b) {
      uint32_t first, second;
      if (Adjacent(p, b, first, second)) made_.push_back(TMade{p, neg_[b], first, second});
    }
  }
  const size_t total = pos_.size() + zero_.size() + made_.size();
  if (!FillNext(h, n, total)) return false;
  gens_.swap(next_);
  bits_.swap(nextBits_);
  count_ = total;
  return true;
}

template <class Arith>
bool TCutEngine<Arith>::FillNext(const Row* h, size_t n, size_t total) {
  // The positive generators, the tight ones (now tight on row n too), then
  // one new generator per adjacent pair; false when one outgrows Coord.
  const size_t nw = n / 64;
  const uint64_t nbit = uint64_t{1} << (n % 64);
  if (next_.size() < 4 * total) next_.resize(4 * total);
  nextBits_.resize(total * words_);
  size_t k = 0;
  for (uint32_t p : pos_) {
    for (int c = 0; c < 4; ++c) next_[4 * k + c] = gens_[4 * p + c];
    for (size_t w = 0; w < words_; ++w) nextBits_[k * words_ + w] = bits_[p * words_ + w];
    ++k;
  }
  for (uint32_t z : zero_) {
    for (int c = 0; c < 4; ++c) next_[4 * k + c] = gens_[4 * z + c];
    for (size_t w = 0; w < words_; ++w) nextBits_[k * words_ + w] = bits_[z * words_ + w];
    nextBits_[k * words_ + nw] |= nbit;
    ++k;
  }
  for (const TMade& m : made_) {
    Coord* out = &next_[4 * k];
    if constexpr (Arith::kMakesFromRows) {
      Arith::MakeFromRows(out, rows_[m.first], rows_[m.second], h, inside_);
    } else if (!arith_.Combine(out, dots_[m.p], &gens_[4 * m.q], dots_[m.q], &gens_[4 * m.p])) {
      return false;
    }
    // Rows tight on the new generator: those tight on both, and row n.
    for (size_t w = 0; w < words_; ++w) {
      nextBits_[k * words_ + w] = bits_[m.p * words_ + w] & bits_[m.q * words_ + w];
    }
    nextBits_[k * words_ + nw] |= nbit;
    ++k;
  }
  return true;
}

template <class Arith>
void TCutEngine<Arith>::AppendTo(TBVectorList& out) const {
  out.reserve(out.size() + count_);
  for (size_t g = 0; g < count_; ++g) {
    out.emplace_back();
    Arith::ToBVector(&gens_[4 * g], out.back());
  }
}

template class TCutEngine<TSmallArith>;
template class TCutEngine<TMinorArith>;
template class TCutEngine<TBigArith>;
