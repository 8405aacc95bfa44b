// Frozen copy of the integer cut engine and the shared row table (see the header).
#include "tests/oracles/frozen_cell_engine.h"

#include "surface/cell_systems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>

namespace frozen {

// ---- engine -------------------------------------------------------------

namespace {

using u128 = unsigned __int128;

constexpr int64_t kSmallLimit = int64_t{1} << 62;
// Generators are reduced by their common factor only once a coordinate
// reaches 2^40. Below that a new generator is kept as combined: the four
// gcds would cost more than the combination itself, and most generators of
// ordinary surfaces never get that large. 2^40 still leaves 22 bits below
// kSmallLimit, room for the growth of a few more combinations before an
// unreduced value would push a cell into the GMP engine for nothing. Any
// positive multiple stands for the same ray, so the value changes speed
// only, never a result.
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

}  // namespace

// ---- 64-bit arithmetic --------------------------------------------------

void TSmallArith::DotRow(Dot& out, const Coord* row, const Coord* g) {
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
  // positive multiple stands for the same ray, and small values stay cheap.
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

// ---- GMP arithmetic -----------------------------------------------------

void TBigArith::DotRow(Dot& out, const Coord* row, const Coord* g) {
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
bool TCutEngine<Arith>::Adjacent(size_t p, size_t q) const {
  // The rows tight on both; adjacent when they hold two rows of different
  // proportionality classes (rank at least 2).
  const uint64_t* bp = &bits_[p * words_];
  const uint64_t* bq = &bits_[q * words_];
  size_t w = 0;
  uint64_t sel = 0;
  for (; w < words_; ++w) {
    sel = bp[w] & bq[w] & ~zeroMask_[w];
    if (sel != 0) break;
  }
  if (w == words_) return false;
  const int32_t line = lineIds_[w * 64 + static_cast<size_t>(__builtin_ctzll(sel))];
  const uint64_t* mask = &lineMasks_[static_cast<size_t>(line) * words_];
  if ((sel & ~mask[w]) != 0) return true;
  for (size_t v = w + 1; v < words_; ++v) {
    if ((bp[v] & bq[v] & ~zeroMask_[v] & ~mask[v]) != 0) return true;
  }
  return false;
}

template <class Arith>
TEngineResult TCutEngine<Arith>::Solve(const TEngineRows<Coord>& sys) {
  const size_t m = sys.rows.size();
  count_ = 0;
  words_ = (m + 63) / 64;
  lineIds_ = sys.lineIds.data();

  zeroMask_.assign(words_, 0);
  lineMasks_.assign(static_cast<size_t>(sys.lineCount) * words_, 0);
  for (size_t r = 0; r < m; ++r) {
    const uint64_t bit = uint64_t{1} << (r % 64);
    if (sys.lineIds[r] < 0) {
      zeroMask_[r / 64] |= bit;
    } else {
      lineMasks_[static_cast<size_t>(sys.lineIds[r]) * words_ + r / 64] |= bit;
    }
  }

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

  for (size_t n = 4; n < m && count_ > 0; ++n) {
    const Coord* h = sys.rows[n];
    const size_t nw = n / 64;
    const uint64_t nbit = uint64_t{1} << (n % 64);
    if (dots_.size() < count_) dots_.resize(count_);
    // Most rows leave every generator strictly inside: then the cut changes
    // nothing, and the lists are not formed.
    bool inside = true;
    for (size_t g = 0; g < count_; ++g) {
      arith_.DotRow(dots_[g], h, &gens_[4 * g]);
      inside &= Arith::Sign(dots_[g]) > 0;
    }
    if (inside) continue;
    pos_.clear();
    neg_.clear();
    zero_.clear();
    for (size_t g = 0; g < count_; ++g) {
      const int s = Arith::Sign(dots_[g]);
      (s > 0 ? pos_ : s < 0 ? neg_ : zero_).push_back(static_cast<uint32_t>(g));
    }

    // Count the new generators first, so the next list is sized once.
    size_t extra = 0;
    adjacent_.resize(pos_.size() * neg_.size());
    for (size_t a = 0; a < pos_.size(); ++a) {
      for (size_t b = 0; b < neg_.size(); ++b) {
        const bool adj = Adjacent(pos_[a], neg_[b]);
        adjacent_[a * neg_.size() + b] = adj;
        extra += adj ? 1 : 0;
      }
    }
    const size_t total = pos_.size() + zero_.size() + extra;
    if (next_.size() < 4 * total) next_.resize(4 * total);
    nextBits_.assign(total * words_, 0);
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
    if (extra > 0) {
      for (size_t a = 0; a < pos_.size(); ++a) {
        const uint32_t p = pos_[a];
        for (size_t b = 0; b < neg_.size(); ++b) {
          if (!adjacent_[a * neg_.size() + b]) continue;
          const uint32_t q = neg_[b];
          if (!arith_.Combine(&next_[4 * k], dots_[p], &gens_[4 * q], dots_[q], &gens_[4 * p])) {
            count_ = 0;
            return TEngineResult::kOverflow;
          }
          // Rows tight on the new generator: those tight on both, and row n.
          for (size_t w = 0; w < words_; ++w) {
            nextBits_[k * words_ + w] = bits_[p * words_ + w] & bits_[q * words_ + w];
          }
          nextBits_[k * words_ + nw] |= nbit;
          ++k;
        }
      }
    }
    gens_.swap(next_);
    bits_.swap(nextBits_);
    count_ = total;
  }
  return TEngineResult::kSolved;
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
template class TCutEngine<TBigArith>;

// ---- row table ----------------------------------------------------------

namespace {

using Row4 = std::array<int64_t, 4>;

// Term coordinates are kept below this, so differences stay below 2^61.
constexpr int64_t kTermLimit = int64_t{1} << 60;

struct Row4Hash {
  size_t operator()(const Row4& r) const {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int64_t v : r) {
      h ^= static_cast<uint64_t>(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return static_cast<size_t>(h);
  }
};

// Divides a 64-bit row by the gcd of its components.
void MakePrimitive(Row4& r) {
  uint64_t g = 0;
  for (int64_t v : r) g = std::gcd(g, static_cast<uint64_t>(std::llabs(v)));
  if (g > 1) {
    for (int64_t& v : r) v /= static_cast<int64_t>(g);
  }
}

// Sign of the last non-zero component.
int LastSign(const Row4& r) {
  for (int k = 3; k >= 0; --k) {
    if (r[k] != 0) return r[k] > 0 ? 1 : -1;
  }
  return 0;
}

int LastSign(const TBigInt* r) {
  for (int k = 3; k >= 0; --k) {
    const int s = mpz_sgn(r[k].Raw());
    if (s != 0) return s;
  }
  return 0;
}

// The line key of a GMP row: its components, the last non-zero made positive.
std::string BigLineKey(const TBigInt* r, int sign) {
  std::string key;
  TBigInt c;
  for (int k = 0; k < 4; ++k) {
    mpz_set(c.Raw(), r[k].Raw());
    if (sign < 0) mpz_neg(c.Raw(), c.Raw());
    std::unique_ptr<char, void (*)(void*)> s(mpz_get_str(nullptr, 16, c.Raw()), free);
    key += s.get();
    key += ',';
  }
  return key;
}

}  // namespace

TCellRowTable::TCellRowTable(const TBVectorList& terms, int32_t maxX, int32_t maxY, int32_t maxZ)
    : n_(terms.size()) {
  const size_t rowCount = kBoxRowCount + n_ * n_;
  const TBoxRows box = BoxRows(maxX, maxY, maxZ);

  // The terms as integer vectors over one common denominator: a positive
  // multiple of every difference row.
  TBigInt lcm(1), t;
  for (const TBVector& v : terms) {
    for (const TBruch* c : {&v.X, &v.Y, &v.Z, &v.W}) {
      mpz_lcm(lcm.Raw(), lcm.Raw(), mpq_denref(c->Raw()));
    }
  }
  std::vector<TBigInt> whole(4 * n_);
  for (size_t a = 0; a < n_; ++a) {
    const TBVector& v = terms[a];
    const TBruch* comps[4] = {&v.X, &v.Y, &v.Z, &v.W};
    for (int k = 0; k < 4; ++k) {
      mpz_divexact(t.Raw(), lcm.Raw(), mpq_denref(comps[k]->Raw()));
      mpz_mul(whole[4 * a + k].Raw(), t.Raw(), mpq_numref(comps[k]->Raw()));
      if (mpz_cmp_si(whole[4 * a + k].Raw(), kTermLimit) >= 0 ||
          mpz_cmp_si(whole[4 * a + k].Raw(), -kTermLimit) <= 0) {
        small_ = false;
      }
    }
  }

  std::vector<int32_t> lineOfRow(rowCount, -1);
  std::vector<int8_t> signOfRow(rowCount, 0);
  if (small_) {
    smallRows_.assign(4 * rowCount, 0);
    std::vector<int64_t> ti(4 * n_);
    for (size_t i = 0; i < 4 * n_; ++i) ti[i] = mpz_get_si(whole[i].Raw());
    std::unordered_map<Row4, int32_t, Row4Hash> lineIds;
    lineIds.reserve(rowCount);
    auto classify = [&](size_t r, Row4 row) {
      MakePrimitive(row);
      for (int k = 0; k < 4; ++k) smallRows_[4 * r + k] = row[k];
      const int s = LastSign(row);
      signOfRow[r] = static_cast<int8_t>(s);
      if (s == 0) return;
      if (s < 0) {
        for (int64_t& v : row) v = -v;
      }
      lineOfRow[r] = lineIds.emplace(row, static_cast<int32_t>(lineIds.size())).first->second;
    };
    for (size_t r = 0; r < kBoxRowCount; ++r) classify(r, box[r]);
    for (size_t a = 0; a < n_; ++a) {
      for (size_t b = a + 1; b < n_; ++b) {
        Row4 d;
        for (int k = 0; k < 4; ++k) d[k] = ti[4 * a + k] - ti[4 * b + k];
        const size_t ab = static_cast<size_t>(DiffIndex(a, b));
        const size_t ba = static_cast<size_t>(DiffIndex(b, a));
        classify(ab, d);
        // Tb - Ta: the negated row, same line, opposite sign.
        for (int k = 0; k < 4; ++k) smallRows_[4 * ba + k] = -smallRows_[4 * ab + k];
        lineOfRow[ba] = lineOfRow[ab];
        signOfRow[ba] = static_cast<int8_t>(-signOfRow[ab]);
      }
    }
    lineCount_ = static_cast<int32_t>(lineIds.size());
  } else {
    bigRows_.resize(4 * rowCount);
    std::map<std::string, int32_t> lineIds;
    TBigInt g;
    auto classify = [&](size_t r) {
      TBigInt* row = &bigRows_[4 * r];
      mpz_set_ui(g.Raw(), 0);
      for (int k = 0; k < 4; ++k) mpz_gcd(g.Raw(), g.Raw(), row[k].Raw());
      if (mpz_sgn(g.Raw()) != 0) {
        for (int k = 0; k < 4; ++k) mpz_divexact(row[k].Raw(), row[k].Raw(), g.Raw());
      }
      const int s = LastSign(row);
      signOfRow[r] = static_cast<int8_t>(s);
      if (s == 0) return;
      lineOfRow[r] =
          lineIds.emplace(BigLineKey(row, s), static_cast<int32_t>(lineIds.size())).first->second;
    };
    for (size_t r = 0; r < kBoxRowCount; ++r) {
      for (int k = 0; k < 4; ++k) mpz_set_si(bigRows_[4 * r + k].Raw(), box[r][k]);
      classify(r);
    }
    for (size_t a = 0; a < n_; ++a) {
      for (size_t b = 0; b < n_; ++b) {
        if (a == b) continue;
        const size_t ab = static_cast<size_t>(DiffIndex(a, b));
        for (int k = 0; k < 4; ++k) {
          mpz_sub(bigRows_[4 * ab + k].Raw(), whole[4 * a + k].Raw(), whole[4 * b + k].Raw());
        }
        classify(ab);
      }
    }
    lineCount_ = static_cast<int32_t>(lineIds.size());
  }
  AddRayClasses(lineOfRow, signOfRow);
  gradients_.resize(3 * n_);
  for (size_t a = 0; a < n_; ++a) {
    gradients_[3 * a] = terms[a].X.ToDouble();
    gradients_[3 * a + 1] = terms[a].Y.ToDouble();
    gradients_[3 * a + 2] = terms[a].Z.ToDouble();
  }
}

void TCellRowTable::AddRayClasses(const std::vector<int32_t>& lineOfRow,
                                  const std::vector<int8_t>& signOfRow) {
  // Two rows are positive multiples of each other exactly when they share
  // the line and the sign of their last non-zero component.
  lines_ = lineOfRow;
  rays_.resize(lineOfRow.size());
  for (size_t r = 0; r < lineOfRow.size(); ++r) {
    rays_[r] = lineOfRow[r] < 0 ? -1 : 2 * lineOfRow[r] + (signOfRow[r] < 0 ? 1 : 0);
  }
  rayStamp_.assign(2 * static_cast<size_t>(lineCount_), 0);
  rayPlace_.assign(2 * static_cast<size_t>(lineCount_), -1);
}

void TCellRowTable::NextStamp() {
  if (++stamp_ == 0) {
    std::fill(rayStamp_.begin(), rayStamp_.end(), 0);
    stamp_ = 1;
  }
}

void TCellRowTable::SystemRows(size_t i, size_t j, std::vector<int32_t>& out) {
  out.clear();
  NextStamp();
  auto take = [&](int32_t r) {
    const int32_t ray = rays_[static_cast<size_t>(r)];
    if (ray < 0 || rayStamp_[static_cast<size_t>(ray)] == stamp_) return;
    rayStamp_[static_cast<size_t>(ray)] = stamp_;
    out.push_back(r);
  };
  for (int32_t r = 0; r < static_cast<int32_t>(kBoxRowCount); ++r) take(r);
  take(DiffIndex(j, i));
  take(DiffIndex(i, j));
  for (size_t l = 0; l < n_; ++l) {
    if (l != i && l != j) take(DiffIndex(i, l));
  }
}

void TCellRowTable::RegionRows(size_t i, std::vector<int32_t>& out,
                               std::vector<int32_t>& placeOfTerm) {
  out.clear();
  placeOfTerm.assign(n_, -1);
  NextStamp();
  // Returns the place of the row, or of the earlier row with its ray.
  auto take = [&](int32_t r) {
    const int32_t ray = rays_[static_cast<size_t>(r)];
    if (ray < 0) return -1;
    if (rayStamp_[static_cast<size_t>(ray)] != stamp_) {
      rayStamp_[static_cast<size_t>(ray)] = stamp_;
      rayPlace_[static_cast<size_t>(ray)] = static_cast<int32_t>(out.size());
      out.push_back(r);
    }
    return rayPlace_[static_cast<size_t>(ray)];
  };
  for (int32_t r = 0; r < static_cast<int32_t>(kBoxRowCount); ++r) take(r);
  // Terms with the nearest gradients first: they are the likely neighbours,
  // so the region shrinks early and most later rows cut nothing.
  order_.clear();
  for (size_t l = 0; l < n_; ++l) {
    if (l == i) continue;
    const double d = std::fabs(gradients_[3 * l] - gradients_[3 * i]) +
                     std::fabs(gradients_[3 * l + 1] - gradients_[3 * i + 1]) +
                     std::fabs(gradients_[3 * l + 2] - gradients_[3 * i + 2]);
    order_.emplace_back(d, static_cast<uint32_t>(l));
  }
  std::sort(order_.begin(), order_.end());
  for (const auto& [distance, l] : order_) placeOfTerm[l] = take(DiffIndex(i, l));
}

}  // namespace frozen
