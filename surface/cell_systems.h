#pragma once
/// Cell systems: for every pair of terms the inequality rows whose solutions
/// are the points of the drawing box where the two terms are equal and no
/// other term is larger.

#include "exact/bvector.h"

#include <array>
#include <cstddef>
#include <cstdint>

/// Number of box rows at the start of every cell system.
inline constexpr int kBoxRowCount = 7;

/// The box rows as integers (x, y, z, w): x <= MX, y <= MY, z <= MZ, w >= 0,
/// x >= -MX, y >= -MY, z >= -MZ, in this order.
using TBoxRows = std::array<std::array<int64_t, 4>, kBoxRowCount>;
inline TBoxRows BoxRows(int32_t maxX, int32_t maxY, int32_t maxZ) {
  return {{{-1, 0, 0, maxX}, {0, -1, 0, maxY}, {0, 0, -1, maxZ}, {0, 0, 0, 1},
           {1, 0, 0, maxX}, {0, 1, 0, maxY}, {0, 0, 1, maxZ}}};
}

/// Removes every term equal to an earlier one; the survivors keep their order.
void RemoveDuplicateTerms(TBVectorList& terms);

/// The seven box rows (BoxRows) as exact vectors.
TBVectorList MakeBoxRows(int32_t maxX, int32_t maxY, int32_t maxZ);

/// Removes zero rows and every row that is a positive multiple of an earlier
/// surviving row; the survivors keep their order.
void RemoveRedundantRows(TBVectorList& system);

/// The cleaned system of the pair i < j of the (duplicate-free) terms, built
/// from the given box rows.
TBVectorList BuildCellSystem(const TBVectorList& terms, size_t i, size_t j,
                             const TBVectorList& boxRows);

/// One cleaned system per pair i < j of the (duplicate-free) terms, in
/// lexicographic pair order: box rows, Tj - Ti, Ti - Tj, then Ti - Tl for
/// every other l in increasing order. Replaces the contents of Systems.
void BuildCellSystems(const TBVectorList& terms, TBVectorListList& systems, int32_t maxX,
                      int32_t maxY, int32_t maxZ);
