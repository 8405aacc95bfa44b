#pragma once
/// The cut engine that the exact surface computation (surface/exact_pipeline.h)
/// runs for every term region and for each cell whose vertex order the
/// region leaves open (surface/region_faces.h; the pairs that the region test
/// rules out are never solved): the double description on integer
/// generators, with each generator's set of tight rows kept as a bitset, so
/// that the adjacency test needs no dot products, and the exact rank test
/// done on precomputed proportional classes of the rows. Positive scaling
/// of rows and generators changes no sign, no tight set and no normalised
/// generator, so the result equals the rational method's cut by cut. That
/// is why a new generator may be any positive multiple of the exact one:
/// with small rows (TMinorArith) it is the vector of minors of three rows
/// tight on it, else (TSmallArith, TBigArith) the combination of the two
/// generators it lies between, reduced by their common factor.

#include "exact/big_int.h"
#include "exact/bvector.h"

#include <cstdint>
#include <vector>

/// 64-bit rows and generators (below 2^62 in magnitude), 128-bit dot products;
/// combining two generators reports overflow instead of losing bits.
struct TSmallArith {
  using Row = int64_t;
  using Coord = int64_t;
  using Dot = __int128;
  static constexpr bool kMakesFromRows = false;
  /// Out := Row . G.
  void DotRow(Dot& out, const Row* row, const Coord* g);
  static int Sign(const Dot& d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }
  /// Out := the primitive integer vector of A*Q - B*P (A > 0 > B); false on overflow.
  bool Combine(Coord* out, const Dot& a, const Coord* q, const Dot& b, const Coord* p);
  /// Coord from a 64-bit value.
  static void Set(Coord& c, int64_t v) { c = v; }
  /// The generator as a rational vector divided by |last non-zero component|.
  static void ToBVector(const Coord* g, TBVector& v);
};

/// 64-bit rows below 2^29 in magnitude and 128-bit generators: each new
/// generator is made from three of its tight rows alone (their 3 by 3
/// minors, below 2^90), never from the generators it lies between. So no
/// common factor is ever taken out, and no value grows from cut to cut.
struct TMinorArith {
  using Row = int64_t;
  using Coord = __int128;
  using Dot = __int128;
  static constexpr bool kMakesFromRows = true;
  /// Rows must lie strictly inside this bound, component by component.
  static constexpr int64_t kRowLimit = int64_t{1} << 29;
  void DotRow(Dot& out, const Row* row, const Coord* g);
  static int Sign(const Dot& d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }
  /// Out := the non-zero vector on which the independent rows R, S and H
  /// vanish, turned so that Inside . Out > 0 (Inside below 2^33).
  static void MakeFromRows(Coord* out, const Row* r, const Row* s, const Row* h,
                           const int64_t* inside);
  static void Set(Coord& c, int64_t v) { c = v; }
  static void ToBVector(const Coord* g, TBVector& v);
};

/// GMP rows and generators for values the 64-bit form cannot hold.
struct TBigArith {
  using Row = TBigInt;
  using Coord = TBigInt;
  using Dot = TBigInt;
  static constexpr bool kMakesFromRows = false;
  void DotRow(Dot& out, const Row* row, const Coord* g);
  static int Sign(const Dot& d) { return mpz_sgn(d.Raw()); }
  bool Combine(Coord* out, const Dot& a, const Coord* q, const Dot& b, const Coord* p);
  static void Set(Coord& c, int64_t v) { mpz_set_si(c.Raw(), v); }
  static void ToBVector(const Coord* g, TBVector& v);

private:
  TBigInt a_, b_, g_, t_;
};

/// One cell system as the engine reads it: every row a positive integer
/// multiple of the system's row (four coordinates each), the row's
/// proportional class (-1 for a zero row; rows that are multiples of each
/// other, of either sign, share a class) and the corner (MX, MY, MZ, 1) of
/// the first cone.
template <class Row>
struct TEngineRows {
  std::vector<const Row*> rows;
  std::vector<int32_t> proportionalClassOfRow;
  int64_t corner[4] = {0, 0, 0, 1};
};

/// How a solve ended: solved, or a value outgrew the engine's form (for
/// TMinorArith: a row at or past its bound, found before any cut).
enum class TEngineResult { kSolved, kOverflow };

/// The double description of one cell system on integer generators.
template <class Arith>
class TCutEngine {
public:
  using Row = typename Arith::Row;
  using Coord = typename Arith::Coord;
  using Dot = typename Arith::Dot;

  /// Runs the first cone and every cut. The system's rows 0 to 3 must be
  /// the box rows x <= MX, y <= MY, z <= MZ, w >= 0 (the first cone's rows).
  /// kOverflow: the 64-bit form was too small.
  TEngineResult Solve(const TEngineRows<Row>& sys);
  /// The number of generators after a successful solve.
  size_t Count() const { return count_; }
  /// The rows (by system index) tight on generator G, as a bitset of
  /// (row count + 63) / 64 words.
  const uint64_t* TightRows(size_t g) const { return &bits_[g * words_]; }
  /// The words of one generator's tight-row bitset.
  size_t TightRowWords() const { return words_; }
  /// Generator G as a normalised rational vector.
  void GeneratorTo(size_t g, TBVector& v) const { Arith::ToBVector(&gens_[4 * g], v); }
  /// Appends the generators, normalised rational vectors, in order.
  void AppendTo(TBVectorList& out) const;

private:
  // The phases of a solve: whether the rows fit the form, the zero rows
  // as a bitset, the first cone, one cut by row H (index N), and the
  // generator list after that cut (Total generators); the last two return
  // false when a generator outgrows Coord.
  void MarkZeroRows(const TEngineRows<Row>& sys);
  void StartCone(const TEngineRows<Row>& sys);
  bool Cut(const Row* h, size_t n);
  bool FillNext(const Row* h, size_t n, size_t total);
  void ListTightRows(const std::vector<uint32_t>& gens);
  bool Adjacent(size_t p, size_t b, uint32_t& first, uint32_t& second) const;
  bool RowsFit(const TEngineRows<Row>& sys);

  /// A new generator of a cut: made from positive P and negative Q, whose
  /// common tight rows First and Second are of different classes.
  struct TMade {
    uint32_t p, q, first, second;
  };

  Arith arith_;
  size_t words_ = 0;
  size_t count_ = 0;
  std::vector<Coord> gens_, next_;
  std::vector<uint64_t> bits_, nextBits_, zeroMask_;
  const int32_t* proportionalClassOfRow_ = nullptr;
  const Row* const* rows_ = nullptr;
  // For generators made from rows: the sum of the first cone's rows,
  // positive on every generator.
  int64_t inside_[4] = {0, 0, 0, 0};
  std::vector<Dot> dots_;
  std::vector<uint32_t> pos_, neg_, zero_;
  std::vector<TMade> made_;
  // The tight rows of the generators of one cut's negative list, the B-th
  // from TightBegin[b] to TightBegin[b + 1].
  std::vector<uint32_t> tightBegin_, tightRows_;
};
