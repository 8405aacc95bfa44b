// Frozen copy of the exact cell computation as it was before the region
// test: every pair solved by the double description of its own system, on
// the frozen engine and row table (frozen_cell_engine.h), vertices ordered by
// insertion. In namespace reference.
#include "tests/oracles/frozen_exact_cells.h"

#include "surface/cell_polygons.h"
#include "surface/cell_systems.h"
#include "tests/oracles/frozen_cell_engine.h"
#include "tests/oracles/insertion_vertex_order.h"

#include <cstddef>

namespace reference {

using namespace frozen;

// ---- pipeline -----------------------------------------------------------

namespace {

// Solves the pairs one after the other with buffers that live for the whole
// computation, so a cell costs no allocation beyond its result.
class TPipeline {
public:
  TPipeline(const TBVectorList& terms, int32_t maxX, int32_t maxY, int32_t maxZ)
      : table_(terms, maxX, maxY, maxZ), localLine_(static_cast<size_t>(table_.LineCount()), -1) {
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
      OrderPolygonVerticesByInsertion(cells.back());
    }
  }
  return cells;
}

}  // namespace reference
