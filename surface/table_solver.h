#pragma once
/// Solves one system of the row table at a time, as the surface computation
/// does: the engine that makes generators from rows when the rows are small
/// enough, else the 64-bit engine, and the GMP engine when the rows or a
/// generator do not fit 64 bits.

#include "surface/cell_systems_table.h"
#include "surface/double_description_engine.h"

#include "exact/bvector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

/// One double description at a time on the table rows it is given; its
/// buffers live as long as it does (a whole computation on one thread).
class TSolver {
public:
  TSolver(const TCellRowTable& table, int32_t maxX, int32_t maxY, int32_t maxZ)
      : table_(table), localClassOf_(static_cast<size_t>(table.ProportionalClassCount()), -1) {
    const int64_t corner[4] = {maxX, maxY, maxZ, 1};
    for (int k = 0; k < 4; ++k) small_.corner[k] = big_.corner[k] = corner[k];
  }

  // Solves the system of the table rows Rows.
  void Solve(const std::vector<int32_t>& rows) {
    const size_t m = rows.size();
    // The table's proportional classes numbered densely within this system.
    int32_t classes = 0;
    small_.proportionalClassOfRow.resize(m);
    for (size_t r = 0; r < m; ++r) {
      const int32_t tableClass = table_.ProportionalClassOf(rows[r]);
      if (tableClass < 0) {
        small_.proportionalClassOfRow[r] = -1;
        continue;
      }
      int32_t& local = localClassOf_[static_cast<size_t>(tableClass)];
      if (local < 0) {
        local = classes++;
        touched_.push_back(tableClass);
      }
      small_.proportionalClassOfRow[r] = local;
    }
    for (int32_t tableClass : touched_) localClassOf_[static_cast<size_t>(tableClass)] = -1;
    touched_.clear();

    if (table_.IsSmall()) {
      // The system's rows side by side: the engines read them again and
      // again, and the table's rows lie far apart.
      localRows_.resize(4 * m);
      small_.rows.resize(m);
      for (size_t r = 0; r < m; ++r) {
        const int64_t* row = table_.SmallRow(rows[r]);
        std::copy(row, row + 4, &localRows_[4 * r]);
        small_.rows[r] = &localRows_[4 * r];
      }
      holder_ = THolder::kMinor;
      if (minorEngine_.Solve(small_) == TEngineResult::kSolved) return;
      holder_ = THolder::kSmall;
      if (smallEngine_.Solve(small_) == TEngineResult::kSolved) return;
    }
    holder_ = THolder::kBig;
    big_.proportionalClassOfRow = small_.proportionalClassOfRow;
    big_.rows.resize(m);
    if (table_.IsSmall()) {
      converted_.resize(4 * m);
      for (size_t r = 0; r < m; ++r) {
        const int64_t* row = table_.SmallRow(rows[r]);
        for (int k = 0; k < 4; ++k) mpz_set_si(converted_[4 * r + k].Raw(), row[k]);
      }
      for (size_t r = 0; r < m; ++r) big_.rows[r] = &converted_[4 * r];
    } else {
      for (size_t r = 0; r < m; ++r) big_.rows[r] = table_.BigRow(rows[r]);
    }
    bigEngine_.Solve(big_);  // GMP integers do not overflow
  }

  // F applied to the engine that holds the last solve's result.
  template <class F>
  auto Pick(F f) const {
    if (holder_ == THolder::kMinor) return f(minorEngine_);
    if (holder_ == THolder::kSmall) return f(smallEngine_);
    return f(bigEngine_);
  }

  // The result of the last solve.
  size_t Count() const {
    return Pick([](const auto& e) { return e.Count(); });
  }
  const uint64_t* TightRows(size_t g) const {
    return Pick([g](const auto& e) { return e.TightRows(g); });
  }
  size_t TightRowWords() const {
    return Pick([](const auto& e) { return e.TightRowWords(); });
  }
  void GeneratorTo(size_t g, TBVector& v) const {
    Pick([g, &v](const auto& e) { e.GeneratorTo(g, v); });
  }
  void AppendTo(TBVectorList& out) const {
    Pick([&out](const auto& e) { e.AppendTo(out); });
  }

private:
  const TCellRowTable& table_;
  std::vector<int32_t> localClassOf_, touched_;
  std::vector<int64_t> localRows_;
  TEngineRows<int64_t> small_;
  TEngineRows<TBigInt> big_;
  std::vector<TBigInt> converted_;
  enum class THolder { kMinor, kSmall, kBig };
  TCutEngine<TMinorArith> minorEngine_;
  TCutEngine<TSmallArith> smallEngine_;
  TCutEngine<TBigArith> bigEngine_;
  THolder holder_ = THolder::kMinor;
};
