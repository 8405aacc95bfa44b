#pragma once
/// The rows of all cell systems of one term list, each held once: box rows
/// and every difference Ta - Tb of two terms as a primitive integer vector
/// (a positive multiple of the exact row) with its proportionality classes.
/// The cleaned system of a pair is then a list of indices into the table,
/// the same rows in the same order as BuildCellSystems gives.

#include "exact/big_int.h"
#include "exact/bvector.h"
#include "surface/cell_systems.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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

  /// The row indices of the cleaned system of the pair i < j, in system
  /// order: box rows, Tj - Ti, Ti - Tj, Ti - Tl for the other l, without
  /// zero rows and rows that are positive multiples of an earlier one.
  void SystemRows(size_t i, size_t j, std::vector<int32_t>& out);

  /// The row indices of the region of term i (the box points where no term
  /// is larger than term i): box rows, then Ti - Tl for every l other than i,
  /// the terms with the nearest gradients first, without rows that are
  /// positive multiples of an earlier one. PlaceOfTerm[l] := the place in Out of the row Ti - Tl or of
  /// the earlier row it is a positive multiple of (-1 for l = i).
  void RegionRows(size_t i, std::vector<int32_t>& out, std::vector<int32_t>& placeOfTerm);

private:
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
