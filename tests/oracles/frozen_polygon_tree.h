#pragma once
/// Test oracle: a frozen copy of the splitting and ordering-tree build as
/// they were before the build learnt its rounding-aware tolerances and its
/// piece budget. The equality tests compare the real build against it on
/// computed surfaces, where the two must agree bit for bit. Never change it.

#include "geometry/types.h"

#include <cstdint>
#include <vector>

namespace reference_tree {

/// Cuts polygons[i] along the plane of B exactly as the old code did:
/// 0 = cut made, 1 = remainder too small, 2 = no usable cut.
int32_t SplitPolygon(TPolygonList& polygons, int32_t i, const TPolygon& b);

/// Builds the tree over polygons into the empty Root exactly as the old code
/// did (no budget: it may not end on hostile input).
void BuildPolygonTree(TPolygonList& polygons, TPolygonTree& root);

/// Polygon indices of the tree, far to near.
std::vector<int32_t> WalkOrder(const TPolygonTree& root);

}  // namespace reference_tree
