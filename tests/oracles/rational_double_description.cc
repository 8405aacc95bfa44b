/*
 * Computes cells by a plain rational double description. Each system from BuildCellSystems starts
 * from a cone over the box corner, and each row from index 4 on cuts the generator list. A cut
 * keeps the generators on the positive and zero sides and adds a combination on the hyperplane for
 * every adjacent positive-negative pair. Adjacency is judged from the earlier rows that are tight
 * on both generators. Cells with fewer than three vertices are emptied, and the rest are ordered
 * by insertion.
 */
#include "tests/oracles/rational_double_description.h"

#include "surface/cell_polygons.h"
#include "tests/oracles/insertion_vertex_order.h"
#include "surface/cell_systems.h"
#include "tests/oracles/bvector_arithmetic.h"
#include "tests/oracles/straightforward_cell_systems.h"

#include <cstddef>
#include <vector>

namespace rational_dd {

void SplitBySign(const TBVector& h, TBVectorList& negative, TBVectorList& zero,
                 const TBVectorList& list, TBVectorList& positive) {
  std::vector<int> signs;
  signs.reserve(list.size());
  size_t counts[3] = {0, 0, 0};
  for (const TBVector& g : list) {
    // counts[s + 1] needs Sign() in {-1, 0, 1}. The counts let each output list reserve once.
    const int s = DotBVector(g, h).Sign();
    signs.push_back(s);
    ++counts[s + 1];
  }
  negative.reserve(negative.size() + counts[0]);
  zero.reserve(zero.size() + counts[1]);
  positive.reserve(positive.size() + counts[2]);
  for (size_t k = 0; k < list.size(); ++k) {
    // The output lists are appended to, not cleared, and keep the input order within each sign.
    TBVectorList& target = signs[k] < 0 ? negative : signs[k] == 0 ? zero : positive;
    target.push_back(list[k]);
  }
}

bool AllProportional(TBVectorList& list) {
  if (list.size() <= 1) return true;
  std::vector<bool> isZero(list.size());
  int last = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    isZero[i] = IsZeroBVector(list[i]);
    if (!isZero[i]) last = static_cast<int>(i);
  }
  if (last < 0) return true;
  // The last nonzero vector is normalized and negated to serve as the reference. Each other
  // nonzero entry is normalized the same way and the reference is added to it, and any nonzero sum
  // counts as a difference. Entries are changed in place.
  TBVector& k = list[last];
  NormalizeBVectorByLast(k);
  ScaleBVectorInt(-1, k);
  bool differs = false;
  for (size_t i = 0; i < list.size(); ++i) {
    if (static_cast<int>(i) == last || isZero[i]) continue;
    NormalizeBVectorByLast(list[i]);
    AddBVector(list[i], k);
    if (!IsZeroBVector(list[i])) differs = true;
  }
  return !differs;
}

bool AreAdjacent(const TBVector& p, const TBVector& q, const TBVectorList& system, int32_t n) {
  TBVectorList selected;
  for (size_t i = 0; i < system.size(); ++i) {
    const bool tightP = DotBVector(p, system[i]).IsZero();
    const bool tightQ = DotBVector(q, system[i]).IsZero();
    // Only rows with an index below n count, that is, those already applied when row n cuts. With
    // one tight row or none, AllProportional holds, so the pair is not adjacent.
    if (static_cast<int64_t>(i) < n && tightP && tightQ) selected.push_back(system[i]);
  }
  return !AllProportional(selected);
}

void CutByHalfspace(TBVectorList& generators, const TBVector& h, const TBVectorList& system,
                    int32_t n) {
  TBVectorList negative, zero, positive;
  SplitBySign(h, negative, zero, generators, positive);
  std::vector<bool> adjacent(positive.size() * negative.size());
  size_t m = 0;
  for (size_t a = 0; a < positive.size(); ++a) {
    for (size_t b = 0; b < negative.size(); ++b) {
      const bool adj = AreAdjacent(positive[a], negative[b], system, n);
      adjacent[a * negative.size() + b] = adj;
      if (adj) ++m;
    }
  }
  TBVectorList next;
  next.reserve(positive.size() + zero.size() + m);
  // Positive generators are copied rather than moved, because the combination loop below still
  // reads them.
  for (TBVector& g : positive) next.push_back(g);
  for (TBVector& g : zero) next.push_back(std::move(g));
  for (size_t a = 0; a < positive.size(); ++a) {
    for (size_t b = 0; b < negative.size(); ++b) {
      if (!adjacent[a * negative.size() + b]) continue;
      const TBVector& p = positive[a];
      const TBVector& q = negative[b];
      const TBruch pa = DotBVector(h, p);  // positive
      const TBruch qb = DotBVector(h, q);  // negative
      // u = (h.p) q - (h.q) p, so h.u = 0. For example, h.p = 2 and h.q = -3 give u = 2q + 3p.
      TBVector u = q;
      ScaleBVector(pa, u);
      TBVector v = p;
      ScaleBVectorInt(-1, v);
      ScaleBVector(qb, v);
      AddBVector(u, v);
      NormalizeBVectorByLastAbs(u);
      next.push_back(std::move(u));
    }
  }
  generators = std::move(next);
}

void InitBoxCone(TBVectorList& generators, int32_t maxX, int32_t maxY, int32_t maxZ) {
  generators.clear();
  generators.push_back(MakeBVector(-1, 0, 0, 0));
  generators.push_back(MakeBVector(0, -1, 0, 0));
  generators.push_back(MakeBVector(0, 0, -1, 0));
  generators.push_back(MakeBVector(maxX, maxY, maxZ, 1));
}

TBVectorList Straightforward(const TBVectorList& system, int32_t mx, int32_t my, int32_t mz) {
  TBVectorList gens;
  InitBoxCone(gens, mx, my, mz);
  // Rows 0 to 3 are never cut with. Each later row r counts only rows before it for adjacency.
  for (size_t r = 4; r < system.size(); ++r) {
    CutByHalfspace(gens, system[r], system, static_cast<int32_t>(r));
  }
  return gens;
}

TBVertexListList Cells(const TBVectorList& terms, int32_t mx, int32_t my, int32_t mz) {
  TBVectorList unique = terms;
  RemoveDuplicateTerms(unique);
  TBVectorListList systems;
  BuildCellSystems(unique, systems, mx, my, mz);
  TBVertexListList cells;
  for (const TBVectorList& s : systems) {
    TBVectorList gens = Straightforward(s, mx, my, mz);
    cells.push_back(GeneratorsToVertices(gens));
    if (cells.back().size() < 3) cells.back().clear();
    reference::OrderPolygonVerticesByInsertion(cells.back());
  }
  return cells;
}

}  // namespace rational_dd
