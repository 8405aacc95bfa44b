#pragma once
/// The rows of all cell systems of one term list, each held once: box rows
/// and every difference Ta - Tb of two terms as a primitive integer vector
/// (a positive multiple of the exact row) with its proportional class.
/// The cleaned system of a pair is then a list of indices into the table:
/// the rows of the straightforward cell system of the pair (box rows, the
/// two rows of t_i = t_j, Ti - Tl for the other terms) in the same order,
/// without zero rows and rows that are positive multiples of an earlier one.

#include "exact/big_int.h"
#include "exact/bvector.h"
#include "surface/cell_systems.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// Shared row table of one computation; read only once built, so that the
/// threads of one computation share it.
class TCellRowTable {
public:
  /// Terms must be free of duplicates.
  TCellRowTable(const TBVectorList& terms, int32_t maxX, int32_t maxY, int32_t maxZ);

  /// True when every row fits the 64-bit engine (SmallRow valid), else BigRow.
  bool IsSmall() const { return small_; }
  const int64_t* SmallRow(int32_t r) const { return &smallRows_[4 * static_cast<size_t>(r)]; }
  const TBigInt* BigRow(int32_t r) const { return &bigRows_[4 * static_cast<size_t>(r)]; }
  /// The proportional class of row R: the rows that are multiples of it, of
  /// either sign; -1 for a zero row.
  int32_t ProportionalClassOf(int32_t r) const {
    return proportionalClass_[static_cast<size_t>(r)];
  }
  /// Number of proportional classes.
  int32_t ProportionalClassCount() const { return proportionalClassCount_; }
  /// The class of rows that are positive multiples of row R (twice as many
  /// as the proportional classes); -1 for a zero row.
  int32_t PositiveClassOf(int32_t r) const { return positiveClass_[static_cast<size_t>(r)]; }
  /// The table row of Ta - Tb (a != b).
  int32_t DiffIndex(size_t a, size_t b) const {
    return static_cast<int32_t>(kBoxRowCount + a * n_ + b);
  }
  /// The sign of component K (0 = x .. 3 = w) of row R.
  int ComponentSign(int32_t r, int k) const {
    if (small_) {
      const int64_t v = SmallRow(r)[k];
      return v > 0 ? 1 : (v < 0 ? -1 : 0);
    }
    return mpz_sgn(BigRow(r)[k].Raw());
  }
  /// Number of terms.
  size_t TermCount() const { return n_; }
  /// The gradient (a, b, c) of term L in doubles.
  const double* Gradient(size_t l) const { return &gradients_[3 * l]; }

private:
  std::vector<TBigInt> WholeTerms(const TBVectorList& terms);
  void FillSmallRows(const std::vector<TBigInt>& whole, const TBoxRows& box,
                     std::vector<int32_t>& proportionalClassOfRow, std::vector<int8_t>& signOfRow);
  void FillBigRows(const std::vector<TBigInt>& whole, const TBoxRows& box,
                   std::vector<int32_t>& proportionalClassOfRow, std::vector<int8_t>& signOfRow);
  void AddPositiveClasses(std::vector<int32_t>&& proportionalClassOfRow,
                          const std::vector<int8_t>& signOfRow);

  size_t n_ = 0;
  bool small_ = true;
  std::vector<int64_t> smallRows_;
  std::vector<TBigInt> bigRows_;
  std::vector<int32_t> proportionalClass_, positiveClass_;
  int32_t proportionalClassCount_ = 0;
  std::vector<double> gradients_;
};

/// Picks the rows of one system at a time out of the table: the scratch of
/// which positive classes the system has taken. One per thread.
class TSystemRowPicker {
public:
  explicit TSystemRowPicker(const TCellRowTable& table);

  /// The row indices of the cleaned system of the pair i < j, in system
  /// order: box rows, Tj - Ti, Ti - Tj, Ti - Tl for the other l, without
  /// zero rows and rows that are positive multiples of an earlier one.
  void SystemRows(size_t i, size_t j, std::vector<int32_t>& out);

  /// The row indices of the region of term i (the box points where no term
  /// is larger than term i): box rows, then Ti - Tl for every l other than
  /// i, the terms with the nearest gradients first, without rows that are
  /// positive multiples of an earlier one. PlaceOfTerm[l] := the place in
  /// Out of the row Ti - Tl or of the earlier row it is a positive multiple
  /// of (-1 for l = i).
  void RegionRows(size_t i, std::vector<int32_t>& out, std::vector<int32_t>& placeOfTerm);

private:
  // Starts a new system: no class taken yet.
  void BeginSystem();
  // Appends row R unless its positive class is taken; the place of the row
  // that holds the class, -1 for a zero row.
  int32_t Take(int32_t r, std::vector<int32_t>& out);

  const TCellRowTable& table_;
  std::vector<uint32_t> takenBySystem_;  // the system that took each positive class
  std::vector<int32_t> placeOfClass_;
  std::vector<std::pair<double, uint32_t>> order_;
  uint32_t system_ = 0;
};
