// Frozen copy of the exact cell computation as it was before the region
// test: engine, shared row table and pipeline in one file, in namespace
// reference. Only the unreached rational fallback is left out.
#include "tests/oracles/frozen_exact_cells.h"

#include "surface/cell_polygons.h"
#include "surface/cell_systems.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>

namespace reference {

// ---- engine header ------------------------------------------------------
/// The cut engine behind ComputeCellGenerators: the double description on
/// integer generators, with each generator's set of tight rows kept as a
/// bitset, so that the adjacency test needs no dot products, and the exact
/// rank test done on precomputed proportionality classes of the rows.
/// Positive scaling of rows and generators changes no sign, no tight set and
/// no normalised generator, so the result equals the rational method's.




/// A GMP integer held by value (copy = mpz_set into existing storage).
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

/// 64-bit rows and generators (below 2^62 in magnitude), 128-bit dot products;
/// combining two generators reports overflow instead of losing bits.
struct TSmallArith {
  using Coord = int64_t;
  using Dot = __int128;
  /// Out := Row . G.
  void DotRow(Dot& out, const Coord* row, const Coord* g);
  static int Sign(const Dot& d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }
  /// Out := the primitive integer vector of A*Q - B*P (A > 0 > B); false on overflow.
  bool Combine(Coord* out, const Dot& a, const Coord* q, const Dot& b, const Coord* p);
  /// Coord from a 64-bit value.
  static void Set(Coord& c, int64_t v) { c = v; }
  /// The generator as a rational vector divided by |last non-zero component|.
  static void ToBVector(const Coord* g, TBVector& v);
};

/// GMP rows and generators for values the 64-bit form cannot hold.
struct TBigArith {
  using Coord = TBigInt;
  using Dot = TBigInt;
  void DotRow(Dot& out, const Coord* row, const Coord* g);
  static int Sign(const Dot& d) { return mpz_sgn(d.Raw()); }
  bool Combine(Coord* out, const Dot& a, const Coord* q, const Dot& b, const Coord* p);
  static void Set(Coord& c, int64_t v) { mpz_set_si(c.Raw(), v); }
  static void ToBVector(const Coord* g, TBVector& v);

private:
  TBigInt a_, b_, g_, t_;
};

/// One cell system as the engine reads it: every row a positive integer
/// multiple of the system's row (four coordinates each), the row's
/// proportionality class (-1 for a zero row; rows that are multiples of each
/// other, of either sign, share a class) and the corner (MX, MY, MZ, 1) of
/// the first cone.
template <class Coord>
struct TEngineRows {
  std::vector<const Coord*> rows;
  std::vector<int32_t> lineIds;
  int32_t lineCount = 0;
  int64_t corner[4] = {0, 0, 0, 1};
};

/// How a solve ended.
enum class TEngineResult { kSolved, kOverflow, kUnsupported };

/// The double description of one cell system on integer generators.
template <class Arith>
class TCutEngine {
public:
  using Coord = typename Arith::Coord;
  using Dot = typename Arith::Dot;

  /// Runs the first cone and every cut. kOverflow: the 64-bit form was too
  /// small; kUnsupported: the system does not start with rows the first cone
  /// satisfies (not a cell system).
  TEngineResult Solve(const TEngineRows<Coord>& sys);
  /// The number of generators after a successful solve.
  size_t Count() const { return count_; }
  /// Appends the generators, normalised rational vectors, in order.
  void AppendTo(TBVectorList& out) const;

private:
  bool Adjacent(size_t p, size_t q) const;

  Arith arith_;
  size_t words_ = 0;
  size_t count_ = 0;
  std::vector<Coord> gens_, next_;
  std::vector<uint64_t> bits_, nextBits_, zeroMask_, lineMasks_;
  const int32_t* lineIds_ = nullptr;
  std::vector<Dot> dots_;
  std::vector<uint32_t> pos_, neg_, zero_;
  std::vector<uint8_t> adjacent_;
};


// ---- row table header ---------------------------------------------------
/// The rows of all cell systems of one term list, each held once: box rows
/// and every difference Ta - Tb of two terms as a primitive integer vector
/// (a positive multiple of the exact row) with its proportionality classes.
/// The cleaned system of a pair is then a list of indices into the table,
/// the same rows in the same order as BuildCellSystems gives.



/// Shared row table of one computation.
class TCellRowTable {
public:
  /// Terms must be free of duplicates.
  TCellRowTable(const TBVectorList& terms, int32_t maxX, int32_t maxY, int32_t maxZ);

  /// True when every row fits the 64-bit engine (SmallRow valid), else BigRow.
  bool IsSmall() const { return small_; }
  const int64_t* SmallRow(int32_t r) const { return &smallRows_[4 * static_cast<size_t>(r)]; }
  const TBigInt* BigRow(int32_t r) const { return &bigRows_[4 * static_cast<size_t>(r)]; }
  /// Class of rows that are multiples of each other (either sign); -1 for zero.
  int32_t LineOf(int32_t r) const { return lines_[static_cast<size_t>(r)]; }
  /// Number of line classes.
  int32_t LineCount() const { return lineCount_; }

  /// The row indices of the cleaned system of the pair i < j, in system
  /// order: box rows, Tj - Ti, Ti - Tj, Ti - Tl for the other l, without
  /// zero rows and rows that are positive multiples of an earlier one.
  void SystemRows(size_t i, size_t j, std::vector<int32_t>& out);

private:
  int32_t DiffIndex(size_t a, size_t b) const {
    return static_cast<int32_t>(kBoxRows + a * n_ + b);
  }
  void AddRayClasses(const std::vector<int32_t>& lineOfRow, const std::vector<int8_t>& signOfRow);

  static constexpr size_t kBoxRows = 7;
  size_t n_ = 0;
  bool small_ = true;
  std::vector<int64_t> smallRows_;
  std::vector<TBigInt> bigRows_;
  std::vector<int32_t> lines_, rays_;
  int32_t lineCount_ = 0;
  std::vector<uint32_t> rayStamp_;
  uint32_t stamp_ = 0;
};

// ---- engine -------------------------------------------------------------


namespace {

using u128 = unsigned __int128;

constexpr int64_t kSmallLimit = int64_t{1} << 62;
// Generators are reduced by their common factor from this size on.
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
  if (m < 4) return TEngineResult::kUnsupported;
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
      const int s = Arith::Sign(dots_[0]);
      if (s < 0) return TEngineResult::kUnsupported;
      if (s == 0) bits_[g * words_] |= uint64_t{1} << r;
    }
  }
  count_ = 4;

  for (size_t n = 4; n < m && count_ > 0; ++n) {
    const Coord* h = sys.rows[n];
    const size_t nw = n / 64;
    const uint64_t nbit = uint64_t{1} << (n % 64);
    if (dots_.size() < count_) dots_.resize(count_);
    pos_.clear();
    neg_.clear();
    zero_.clear();
    for (size_t g = 0; g < count_; ++g) {
      arith_.DotRow(dots_[g], h, &gens_[4 * g]);
      const int s = Arith::Sign(dots_[g]);
      (s > 0 ? pos_ : s < 0 ? neg_ : zero_).push_back(static_cast<uint32_t>(g));
    }
    if (neg_.empty() && zero_.empty()) continue;  // every generator strictly inside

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
  const size_t rowCount = kBoxRows + n_ * n_;
  const int64_t box[kBoxRows][4] = {{-1, 0, 0, maxX}, {0, -1, 0, maxY}, {0, 0, -1, maxZ},
                                    {0, 0, 0, 1},     {1, 0, 0, maxX},  {0, 1, 0, maxY},
                                    {0, 0, 1, maxZ}};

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
    for (size_t r = 0; r < kBoxRows; ++r) classify(r, Row4{box[r][0], box[r][1], box[r][2], box[r][3]});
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
    for (size_t r = 0; r < kBoxRows; ++r) {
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
}

void TCellRowTable::SystemRows(size_t i, size_t j, std::vector<int32_t>& out) {
  out.clear();
  if (++stamp_ == 0) {
    std::fill(rayStamp_.begin(), rayStamp_.end(), 0);
    stamp_ = 1;
  }
  auto take = [&](int32_t r) {
    const int32_t ray = rays_[static_cast<size_t>(r)];
    if (ray < 0 || rayStamp_[static_cast<size_t>(ray)] == stamp_) return;
    rayStamp_[static_cast<size_t>(ray)] = stamp_;
    out.push_back(r);
  };
  for (int32_t r = 0; r < static_cast<int32_t>(kBoxRows); ++r) take(r);
  take(DiffIndex(j, i));
  take(DiffIndex(i, j));
  for (size_t l = 0; l < n_; ++l) {
    if (l != i && l != j) take(DiffIndex(i, l));
  }
}

// ---- pipeline -----------------------------------------------------------



namespace {

// Solves the pairs one after the other with buffers that live for the whole
// computation, so a cell costs no allocation beyond its result.
class TPipeline {
public:
  TPipeline(const TBVectorList& terms, int32_t maxX, int32_t maxY, int32_t maxZ)
      : table_(terms, maxX, maxY, maxZ),
        localLine_(static_cast<size_t>(table_.LineCount()), -1) {
    const int64_t corner[4] = {maxX, maxY, maxZ, 1};
    for (int k = 0; k < 4; ++k) small_.corner[k] = big_.corner[k] = corner[k];
  }

  // The generators of the cell of the pair i < j, appended to Out.
  void Solve(size_t i, size_t j, TBVectorList& out) {
    table_.SystemRows(i, j, rows_);
    const size_t m = rows_.size();
    // Line classes numbered densely within this system.
    int32_t lines = 0;
    small_.lineIds.resize(m);
    for (size_t r = 0; r < m; ++r) {
      const int32_t line = table_.LineOf(rows_[r]);
      if (line < 0) {
        small_.lineIds[r] = -1;
        continue;
      }
      int32_t& local = localLine_[static_cast<size_t>(line)];
      if (local < 0) {
        local = lines++;
        touched_.push_back(line);
      }
      small_.lineIds[r] = local;
    }
    for (int32_t line : touched_) localLine_[static_cast<size_t>(line)] = -1;
    touched_.clear();
    small_.lineCount = lines;

    TEngineResult result = TEngineResult::kOverflow;
    if (table_.IsSmall()) {
      small_.rows.resize(m);
      for (size_t r = 0; r < m; ++r) small_.rows[r] = table_.SmallRow(rows_[r]);
      result = smallEngine_.Solve(small_);
      if (result == TEngineResult::kSolved) smallEngine_.AppendTo(out);
    }
    if (result == TEngineResult::kOverflow) {
      big_.lineIds = small_.lineIds;
      big_.lineCount = lines;
      big_.rows.resize(m);
      if (table_.IsSmall()) {
        converted_.resize(4 * m);
        for (size_t r = 0; r < m; ++r) {
          const int64_t* row = table_.SmallRow(rows_[r]);
          for (int k = 0; k < 4; ++k) mpz_set_si(converted_[4 * r + k].Raw(), row[k]);
        }
        for (size_t r = 0; r < m; ++r) big_.rows[r] = &converted_[4 * r];
      } else {
        for (size_t r = 0; r < m; ++r) big_.rows[r] = table_.BigRow(rows_[r]);
      }
      result = bigEngine_.Solve(big_);
      if (result == TEngineResult::kSolved) bigEngine_.AppendTo(out);
    }
  }

private:
  TCellRowTable table_;
  std::vector<int32_t> rows_;
  std::vector<int32_t> localLine_, touched_;
  TEngineRows<int64_t> small_;
  TEngineRows<TBigInt> big_;
  std::vector<TBigInt> converted_;
  TCutEngine<TSmallArith> smallEngine_;
  TCutEngine<TBigArith> bigEngine_;
};

}  // namespace

TBVertexListList ComputeExactCells(const TBVectorList& terms, int32_t maxX, int32_t maxY,
                                   int32_t maxZ) {
  TBVectorList unique = terms;
  RemoveDuplicateTerms(unique);
  const size_t n = unique.size();
  TBVertexListList cells;
  if (n < 2) return cells;
  cells.reserve(n * (n - 1) / 2);
  TPipeline pipeline(unique, maxX, maxY, maxZ);
  TBVectorList generators;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      pipeline.Solve(i, j, generators);
      cells.push_back(GeneratorsToVertices(generators));
      generators.clear();
      OrderPolygonVertices(cells.back());
    }
  }
  return cells;
}

}  // namespace reference
