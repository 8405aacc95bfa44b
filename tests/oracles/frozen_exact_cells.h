#pragma once
/// The exact cell computation as the program ran it before the region test
/// and the cheaper generator arithmetic. Frozen so that the benchmarks time
/// the program against a fixed earlier state and the equality test compares
/// with results known to be right; never change it. Not linked into the
/// program.

#include "exact/bvector.h"

#include <gmp.h>

#include <cstdint>
#include <vector>

namespace reference {

/// Removes duplicate terms, builds the cell system of every pair i < j,
/// solves each cell and orders its vertices. Returns one exact vertex list per
/// pair in lexicographic pair order (empty for an empty cell; one or two
/// points for a point or a segment). The terms themselves are not changed.
TBVertexListList ComputeExactCells(const TBVectorList& terms, int32_t maxX, int32_t maxY,
                                   int32_t maxZ);

}  // namespace reference
