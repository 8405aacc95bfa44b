#pragma once
/// The cut engine behind ComputeCellGenerators: the double description on
/// integer generators, with each generator's set of tight rows kept as a
/// bitset, so that the adjacency test needs no dot products, and the exact
/// rank test done on precomputed proportionality classes of the rows.
/// Positive scaling of rows and generators changes no sign, no tight set and
/// no normalised generator, so the result equals the rational method's.

#include "exact/bvector.h"

#include <gmp.h>

#include <cstdint>
#include <vector>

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

/// The primitive integer vector (components without common factor) that is a
/// positive multiple of V; zero for the zero vector.
void PrimitiveIntegerRow(const TBVector& v, TBigInt out[4]);

/// Solves an arbitrary system: prepares its rows, runs the 64-bit engine and,
/// on overflow, the GMP engine. Returns false when the engine does not apply
/// (the caller then runs the rational method).
bool SolveWithEngine(const TBVectorList& system, TBVectorList& generators, int32_t maxX,
                     int32_t maxY, int32_t maxZ);
