#pragma once
/// The cell systems built row by row as exact vectors, pair after pair:
/// the straightforward form that the program's shared row table must give
/// row for row, and the input of the rational double description.

#include "exact/bvector.h"

#include <cstdint>

/// The seven box rows (BoxRows) as exact vectors.
TBVectorList MakeBoxRows(int32_t maxX, int32_t maxY, int32_t maxZ);

/// Removes zero rows and every row that is a positive multiple of an earlier
/// surviving row; the survivors keep their order.
void RemoveRedundantRows(TBVectorList& system);

/// One cleaned system per pair i < j of the (duplicate-free) terms, in
/// lexicographic pair order: box rows, Tj - Ti, Ti - Tj, then Ti - Tl for
/// every other l in increasing order. Replaces the contents of Systems.
void BuildCellSystems(const TBVectorList& terms, TBVectorListList& systems, int32_t maxX,
                      int32_t maxY, int32_t maxZ);
