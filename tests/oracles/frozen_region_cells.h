#pragma once
/// The exact cell computation as the program ran it before it took the
/// cells from the region solves and shared the terms out to threads: a
/// region test per term, a double description of every cell left open and
/// the vertex order by insertion, all on one thread. Frozen so that the
/// benchmark times the program against that state in the same run and the
/// equality tests compare with its results point for point; never change
/// it. Not linked into the program.

#include "exact/bvector.h"

#include <cstdint>

namespace previous {

/// Removes duplicate terms and returns one exact vertex list per pair i < j
/// in lexicographic pair order: the cell's vertices in polygon order when it
/// has three or more, else empty. Running out of memory inside GMP throws
/// std::bad_alloc (checked after each region and each cell).
TBVertexListList ComputeExactCells(const TBVectorList& terms, int32_t maxX, int32_t maxY,
                                   int32_t maxZ);

}  // namespace previous
