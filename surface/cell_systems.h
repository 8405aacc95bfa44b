#pragma once
/// What every cell system starts from: the box rows, and the terms without
/// duplicates. (A cell system of a pair of terms holds the inequality rows
/// whose solutions are the points of the drawing box where the two terms are
/// equal and no other term is larger; the row table builds them.)

#include "exact/bvector.h"

#include <array>
#include <cstdint>

/// Number of box rows at the start of every cell system.
inline constexpr int kBoxRowCount = 7;

/// The box rows as integers (x, y, z, w): x <= MX, y <= MY, z <= MZ, w >= 0,
/// x >= -MX, y >= -MY, z >= -MZ, in this order.
using TBoxRows = std::array<std::array<int64_t, 4>, kBoxRowCount>;
inline TBoxRows BoxRows(int32_t maxX, int32_t maxY, int32_t maxZ) {
  return {{{-1, 0, 0, maxX},
           {0, -1, 0, maxY},
           {0, 0, -1, maxZ},
           {0, 0, 0, 1},
           {1, 0, 0, maxX},
           {0, 1, 0, maxY},
           {0, 0, 1, maxZ}}};
}

/// Removes every term equal to an earlier one; the survivors keep their order.
void RemoveDuplicateTerms(TBVectorList& terms);
