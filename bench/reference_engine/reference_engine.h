#pragma once
/// The exact cell computation as the program ran it before the region test
/// and the cheaper generator arithmetic: kept unchanged, for the benchmark to
/// time against and for the equality test to compare with. Not linked into
/// the program.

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
