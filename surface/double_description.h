#pragma once
/// Double description: the exact generators of a cell's homogeneous cone,
/// found by cutting the cone of the first four rows with each later row.

#include "exact/bvector.h"

#include <cstdint>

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

/// The generators of the cone of all rows of S (S built for this box): the
/// cell's vertices with W = 1, in the order the cuts leave them. Gives the
/// same list as InitBoxCone followed by CutByHalfspace for rows 4, 5, ...,
/// computed on integers with kept tight-row sets.
void ComputeCellGenerators(const TBVectorList& system, TBVectorList& generators, int32_t maxX,
                           int32_t maxY, int32_t maxZ);
