#pragma once
/// The integer cut engine and the shared row table as the program ran them
/// before it took the cells from the region solves and shared the terms out
/// to threads. Frozen for the two frozen pipelines (frozen_exact_cells.h,
/// frozen_region_cells.h); never change it. Not linked into the program.

#include "exact/big_int.h"
#include "exact/bvector.h"
#include "surface/cell_systems.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace frozen {

// ---- engine header ------------------------------------------------------
/// The cut engine that ComputeExactCells runs for
/// every term region and for each cell that the region test leaves open (the
/// pairs it rules out are never solved): the double description on integer
/// generators, with each generator's set of tight rows kept as a bitset, so
/// that the adjacency test needs no dot products, and the exact rank test
/// done on precomputed proportionality classes of the rows. Positive scaling
/// of rows and generators changes no sign, no tight set and no normalised
/// generator, so the result equals the rational method's cut by cut.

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

/// How a solve ended: solved, or a generator outgrew the 64-bit form.
enum class TEngineResult { kSolved, kOverflow };

/// The double description of one cell system on integer generators.
template <class Arith>
class TCutEngine {
public:
  using Coord = typename Arith::Coord;
  using Dot = typename Arith::Dot;

  /// Runs the first cone and every cut. The system's rows 0 to 3 must be
  /// the box rows x <= MX, y <= MY, z <= MZ, w >= 0 (the first cone's rows).
  /// kOverflow: the 64-bit form was too small.
  TEngineResult Solve(const TEngineRows<Coord>& sys);
  /// The number of generators after a successful solve.
  size_t Count() const { return count_; }
  /// The rows (by system index) tight on generator G, as a bitset of
  /// (row count + 63) / 64 words.
  const uint64_t* TightRows(size_t g) const { return &bits_[g * words_]; }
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

  /// The row indices of the region of term i (the box points where no term
  /// is larger than term i): box rows, then Ti - Tl for every l other than i,
  /// the terms with the nearest gradients first, without rows that are
  /// positive multiples of an earlier one. PlaceOfTerm[l] := the place in Out of the row Ti - Tl or
  /// of the earlier row it is a positive multiple of (-1 for l = i).
  void RegionRows(size_t i, std::vector<int32_t>& out, std::vector<int32_t>& placeOfTerm);

private:
  int32_t DiffIndex(size_t a, size_t b) const {
    return static_cast<int32_t>(kBoxRowCount + a * n_ + b);
  }
  void AddRayClasses(const std::vector<int32_t>& lineOfRow, const std::vector<int8_t>& signOfRow);
  // Starts a new system: no ray taken yet.
  void NextStamp();

  size_t n_ = 0;
  bool small_ = true;
  std::vector<int64_t> smallRows_;
  std::vector<TBigInt> bigRows_;
  std::vector<int32_t> lines_, rays_;
  int32_t lineCount_ = 0;
  std::vector<uint32_t> rayStamp_;
  std::vector<int32_t> rayPlace_;
  std::vector<double> gradients_;
  std::vector<std::pair<double, uint32_t>> order_;
  uint32_t stamp_ = 0;
};

}  // namespace frozen
