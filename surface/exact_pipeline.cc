#include "surface/exact_pipeline.h"

#include "surface/cell_polygons.h"
#include "surface/cell_systems.h"
#include "surface/cell_systems_table.h"
#include "surface/cell_to_polygon.h"
#include "surface/double_description_engine.h"
#include "surface/region_faces.h"
#include "surface/table_solver.h"

#include "exact/gmp_memory.h"
#include "platform/usable_cores.h"
#include "platform/worker_thread.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

namespace {

// One thread's share of the work: solves the regions of the terms it takes
// and their cells from them; a cell whose order the region leaves open gets
// a solve of its own. Reads only the shared table.
class TTermWorker {
public:
  TTermWorker(const TCellRowTable& table, int32_t maxX, int32_t maxY, int32_t maxZ)
      : table_(table),
        n_(table.TermCount()),
        picker_(table),
        region_(table, maxX, maxY, maxZ),
        cell_(table, maxX, maxY, maxZ),
        // The corner order that the faces rely on needs a box with volume.
        facesFromRegions_(maxX > 0 && maxY > 0 && maxZ > 0) {}

  // Solves the region of term I (the box points where no term is larger)
  // and marks for every l > i whether the cell of the pair (i, l) has three
  // or more vertices: exactly when three or more vertices of the region are
  // tight on Ti - Tl, since the cell is the face of the region on that plane
  // (the region lies on the side t_i >= t_l).
  void SolveRegion(size_t i, std::vector<uint8_t>& polygon) {
    i_ = i;
    picker_.RegionRows(i, regionRows_, placeOfTerm_);
    region_.Solve(regionRows_);
    const size_t words = region_.TightRowWords();
    tightCount_.assign(regionRows_.size(), 0);
    const size_t count = region_.Count();
    for (size_t g = 0; g < count; ++g) {
      const uint64_t* bits = region_.TightRows(g);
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
    if (facesFromRegions_ && count > 0) {
      faces_.StartRegion(table_, i, regionRows_, placeOfTerm_, region_.TightRows(0), words, count);
      regionVertices_.resize(count);
      converted_.assign(count, 0);
    }
  }

  // The vertices of the cell (i_, j), j > i_, in polygon order, for a cell
  // that SolveRegion marked.
  TBVertexList Cell(size_t j) {
    TBVertexList cell;
    TRegionFaces::TOrder how = TRegionFaces::TOrder::kUnknown;
    if (facesFromRegions_ && placeOfTerm_[j] >= 0) how = faces_.CellOrder(j, order_);
    if (how == TRegionFaces::TOrder::kUnknown) {
      // ComputeCellGenerators of the pair's own system.
      picker_.SystemRows(i_, j, cellRows_);
      cell_.Solve(cellRows_);
      cell_.AppendTo(generators_);
      cell = GeneratorsToVertices(generators_);
      generators_.clear();
      // Fewer than three cannot follow from the region test; the check
      // keeps the rule "three or more, else empty" plain.
      if (cell.size() < 3) cell.clear();
      OrderPolygonVertices(cell);
      return cell;
    }
    cell.reserve(order_.size());
    for (uint32_t g : order_) cell.push_back(RegionVertex(g));
    if (how == TRegionFaces::TOrder::kFirstThree) OrderPolygonVertices(cell);
    return cell;
  }

  // Term I's region and its cells (i, j), j > i, in the order of j: Take(j,
  // cell) gets each cell that the region test leaves open.
  template <class Take>
  void SolveTerm(size_t i, Take take) {
    SolveRegion(i, polygon_);
    // A request inside GMP that only its reserve could meet
    // (exact/gmp_memory.h) ends the computation as std::bad_alloc would;
    // checked after each region and each cell, on every thread.
    ThrowIfGmpMemoryExhausted();
    for (size_t j = i + 1; j < n_; ++j) {
      if (!polygon_[j]) continue;
      take(j, Cell(j));
      ThrowIfGmpMemoryExhausted();
    }
  }

private:
  // Region generator G as a point, made once per region.
  const TBVertex& RegionVertex(uint32_t g) {
    if (!converted_[g]) {
      TBVector v;
      region_.GeneratorTo(g, v);
      BVectorToBVertex(v, regionVertices_[g]);
      converted_[g] = 1;
    }
    return regionVertices_[g];
  }

  const TCellRowTable& table_;
  size_t n_;
  size_t i_ = 0;
  TSystemRowPicker picker_;
  TSolver region_, cell_;
  bool facesFromRegions_;
  TRegionFaces faces_;
  std::vector<int32_t> regionRows_, cellRows_, placeOfTerm_, tightCount_;
  std::vector<uint32_t> order_;
  TBVertexList regionVertices_;
  std::vector<uint8_t> converted_, polygon_;
  TBVectorList generators_;
};

// Runs Term(worker, i) for every term i of Table on Threads threads (0:
// every usable core; at most one for every eight terms), the calling one among
// them. Each thread takes the next term, so Term must write only that
// term's fixed slots: then the result is the same for any number of
// threads and any timing. A failure on any thread stops the others at
// their next term and is thrown once, after all have ended.
template <class Term>
void ForEachTerm(const TCellRowTable& table, int32_t maxX, int32_t maxY, int32_t maxZ,
                 unsigned threads, const TTermHook& onTerm, Term term) {
  const size_t n = table.TermCount();
  // A thread costs more to start than a few small regions take; with fewer
  // than eight terms a thread, the threads are not worth it.
  const unsigned wanted = threads == 0 ? DefaultCellThreads() : threads;
  const unsigned count = static_cast<unsigned>(std::min<size_t>(wanted, (n + 7) / 8));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::exception_ptr> errors(count);
  auto work = [&](unsigned t) {
    try {
      TTermWorker worker(table, maxX, maxY, maxZ);
      while (!failed.load(std::memory_order_relaxed)) {
        const size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= n) break;
        if (onTerm) onTerm(i);
        term(worker, i);
      }
    } catch (...) {
      errors[t] = std::current_exception();
      failed.store(true, std::memory_order_relaxed);
    }
  };
  std::vector<TJoinableThread> helpers;
  helpers.reserve(count - 1);
  for (unsigned t = 1; t < count; ++t) {
    TJoinableThread helper;
    try {
      helper = StartJoinableThread(kDefaultStack, [&work, t] { work(t); });
    } catch (...) {  // no memory: the computation fails as on a thread
      errors[t] = std::current_exception();
      failed.store(true, std::memory_order_relaxed);
      break;
    }
    // No thread: fewer threads, and the calling one takes their terms; the
    // same result, later.
    if (!helper.Joinable()) break;
    helpers.push_back(std::move(helper));
  }
  work(0);
  for (TJoinableThread& h : helpers) h.Join();
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace

unsigned DefaultCellThreads() { return UsableCores(); }

TBVertexListList ComputeExactCells(const TBVectorList& terms, int32_t maxX, int32_t maxY,
                                   int32_t maxZ, unsigned threads, const TTermHook& onTerm) {
  TBVectorList unique = terms;
  RemoveDuplicateTerms(unique);
  const size_t n = unique.size();
  TBVertexListList cells;
  if (n < 2) return cells;
  const TCellRowTable table(unique, maxX, maxY, maxZ);
  cells.resize(n * (n - 1) / 2);
  ForEachTerm(table, maxX, maxY, maxZ, threads, onTerm, [&](TTermWorker& worker, size_t i) {
    TBVertexList* slots = &cells[i * n - i * (i + 1) / 2];
    worker.SolveTerm(i, [&](size_t j, TBVertexList&& cell) { slots[j - i - 1] = std::move(cell); });
  });
  return cells;
}

TPolygonList ComputeSurfacePolygons(const TBVectorList& terms, int32_t maxX, int32_t maxY,
                                    int32_t maxZ, const TColor& color, unsigned threads,
                                    const TTermHook& onTerm) {
  TBVectorList unique = terms;
  RemoveDuplicateTerms(unique);
  const size_t n = unique.size();
  TPolygonList polygons;
  if (n < 2) return polygons;
  std::vector<TPolygonList> ofTerm(n);
  {
    const TCellRowTable table(unique, maxX, maxY, maxZ);
    // Each cell becomes its polygon on the thread that made it, and its
    // exact vertices are freed there at once.
    ForEachTerm(table, maxX, maxY, maxZ, threads, onTerm, [&](TTermWorker& worker, size_t i) {
      worker.SolveTerm(i, [&](size_t, TBVertexList&& cell) {
        if (cell.size() > 2) ofTerm[i].push_back(CellToPolygon(cell, color));
      });
    });
  }
  size_t count = 0;
  for (const TPolygonList& list : ofTerm) count += list.size();
  polygons.reserve(count);
  for (TPolygonList& list : ofTerm) {
    for (TPolygon& p : list) polygons.push_back(std::move(p));
    TPolygonList().swap(list);
  }
  return polygons;
}
