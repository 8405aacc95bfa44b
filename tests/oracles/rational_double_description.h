#pragma once
/// The straightforward rational double description, cut by cut with an
/// adjacency test that recomputes every dot product. Kept as the plainest
/// statement of the method: the oracle that the program's integer engine
/// and its region test must equal, never to be made faster.

#include "exact/bvector.h"

#include <cstdint>

namespace rational_dd {

/// Deep copies of the generators of L with g . H negative, zero and positive
/// into the three lists, each in the order of L.
void SplitBySign(const TBVector& h, TBVectorList& negative, TBVectorList& zero,
                 const TBVectorList& list, TBVectorList& positive);

/// True when the non-zero vectors of the list are all multiples of one vector
/// (rank at most 1). Leaves the vectors changed; pass copies.
bool AllProportional(TBVectorList& list);

/// True when the rows of S with index below N that are tight on both P and Q
/// have rank at least 2 (computed from the dot products directly).
bool AreAdjacent(const TBVector& p, const TBVector& q, const TBVectorList& system, int32_t n);

/// One cut: replaces the generators of the cone of rows 0..N-1 of S by those
/// of rows 0..N (H is row N): positive ones, tight ones, then one new
/// generator per adjacent positive-negative pair.
void CutByHalfspace(TBVectorList& generators, const TBVector& h, const TBVectorList& system,
                    int32_t n);

/// The four generators of the cone of the box rows 0..3: -x, -y, -z and the
/// corner (MX, MY, MZ, 1).
void InitBoxCone(TBVectorList& generators, int32_t maxX, int32_t maxY, int32_t maxZ);

/// The generators of the cone of all rows of S: InitBoxCone, then a cut with
/// every row from 4 on.
TBVectorList Straightforward(const TBVectorList& system, int32_t mx, int32_t my, int32_t mz);

/// The whole computation by the rational method: duplicates removed, one
/// cell per pair in pair order, its vertices in polygon order. A cell of
/// fewer than three vertices gives no polygon and is left empty, as the
/// program does.
TBVertexListList Cells(const TBVectorList& terms, int32_t mx, int32_t my, int32_t mz);

}  // namespace rational_dd
