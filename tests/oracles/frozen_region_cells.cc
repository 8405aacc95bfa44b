// Frozen copy of the exact cell pipeline as the program ran it before it
// took the cells from the region solves, sorted the vertices and shared the
// terms out to threads: the region test, then a double description of every
// cell that it leaves open, then the insertion order.
#include "tests/oracles/frozen_region_cells.h"

#include "exact/gmp_memory.h"
#include "surface/cell_polygons.h"
#include "surface/cell_systems.h"
#include "tests/oracles/frozen_cell_engine.h"
#include "tests/oracles/insertion_vertex_order.h"

#include <cstddef>

namespace previous {

using namespace frozen;

// ---- pipeline -----------------------------------------------------------

namespace {

// Which engine holds the result of the last solve.
enum class TSolvedBy { kSmallEngine, kBigEngine };

// Solves the regions and the pairs one after the other with buffers that
// live for the whole computation, so a cell costs no allocation beyond its
// result.
class TPipeline {
public:
  TPipeline(const TBVectorList& terms, int32_t maxX, int32_t maxY, int32_t maxZ)
      : table_(terms, maxX, maxY, maxZ),
        n_(terms.size()),
        localLine_(static_cast<size_t>(table_.LineCount()), -1) {
    const int64_t corner[4] = {maxX, maxY, maxZ, 1};
    for (int k = 0; k < 4; ++k) small_.corner[k] = big_.corner[k] = corner[k];
  }

  // For every l > i: whether the cell of the pair (i, l) may have three or
  // more vertices. It has exactly when at least three vertices of the region
  // of term i are tight on Ti - Tl: the cell is the face of the region on
  // that plane (the region lies on the side t_i >= t_l), and a face of at
  // most one dimension has at most two vertices.
  void MarkPolygonPairs(size_t i, std::vector<uint8_t>& polygon) {
    table_.RegionRows(i, rows_, placeOfTerm_);
    const bool bigEngine = Solve() == TSolvedBy::kBigEngine;
    const size_t words = (rows_.size() + 63) / 64;
    tightCount_.assign(rows_.size(), 0);
    const size_t count = bigEngine ? bigEngine_.Count() : smallEngine_.Count();
    for (size_t g = 0; g < count; ++g) {
      const uint64_t* bits = bigEngine ? bigEngine_.TightRows(g) : smallEngine_.TightRows(g);
      for (size_t w = 0; w < words; ++w) {
        for (uint64_t b = bits[w]; b != 0; b &= b - 1) {
          ++tightCount_[64 * w + static_cast<size_t>(__builtin_ctzll(b))];
        }
      }
    }
    polygon.assign(n_, 0);
    for (size_t l = i + 1; l < n_; ++l) {
      const int32_t place = placeOfTerm_[l];
      polygon[l] = place < 0 || tightCount_[static_cast<size_t>(place)] >= 3;
    }
  }

  // ComputeCellGenerators: the generators of the cell of the pair i < j,
  // appended to Out.
  void ComputeCellGenerators(size_t i, size_t j, TBVectorList& out) {
    table_.SystemRows(i, j, rows_);
    if (Solve() == TSolvedBy::kBigEngine) {
      bigEngine_.AppendTo(out);
    } else {
      smallEngine_.AppendTo(out);
    }
  }

private:
  // The double description of the table rows in rows_: the 64-bit engine,
  // and the GMP engine when the rows or a generator do not fit 64 bits.
  // Returns the engine that holds the result.
  TSolvedBy Solve() {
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

    if (table_.IsSmall()) {
      small_.rows.resize(m);
      for (size_t r = 0; r < m; ++r) small_.rows[r] = table_.SmallRow(rows_[r]);
      if (smallEngine_.Solve(small_) == TEngineResult::kSolved) return TSolvedBy::kSmallEngine;
    }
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
    bigEngine_.Solve(big_);  // GMP integers do not overflow
    return TSolvedBy::kBigEngine;
  }

  TCellRowTable table_;
  size_t n_;
  std::vector<int32_t> rows_, placeOfTerm_, tightCount_;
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
  std::vector<uint8_t> polygon;
  for (size_t i = 0; i < n; ++i) {
    pipeline.MarkPolygonPairs(i, polygon);
    // A request inside GMP that only its reserve could meet
    // (exact/gmp_memory.h) ends the computation as std::bad_alloc would;
    // checked after each region and each cell.
    ThrowIfGmpMemoryExhausted();
    for (size_t j = i + 1; j < n; ++j) {
      cells.emplace_back();
      if (!polygon[j]) continue;
      pipeline.ComputeCellGenerators(i, j, generators);
      cells.back() = GeneratorsToVertices(generators);
      generators.clear();
      // Fewer than three cannot follow from the region test; the check
      // keeps the rule "three or more, else empty" plain.
      if (cells.back().size() < 3) {
        cells.back().clear();
      } else {
        reference::OrderPolygonVerticesByInsertion(cells.back());
      }
      ThrowIfGmpMemoryExhausted();
    }
  }
  return cells;
}

}  // namespace previous
