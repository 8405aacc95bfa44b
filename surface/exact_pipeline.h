#pragma once
/// The whole exact surface computation for one term list and drawing box.

#include "exact/bvector.h"

#include <cstdint>

/// Removes duplicate terms, builds the cell system of every pair i < j,
/// solves each cell and orders its vertices. Returns one exact vertex list per
/// pair in lexicographic pair order (empty for an empty cell; one or two
/// points for a point or a segment). The terms themselves are not changed.
TBVertexListList ComputeExactCells(const TBVectorList& terms, int32_t maxX, int32_t maxY,
                                   int32_t maxZ);
