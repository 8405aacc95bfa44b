#pragma once
/// The cyclic order of a cell's points by inserting them one by one, kept
/// word for word as the program ran it before it sorted: n^2/2 exact
/// determinants for n points. Frozen as the order that the program's sorted
/// one must equal point for point, and used by the other oracles so that
/// they stay independent of the program's ordering; never change it. Not
/// linked into the program.

#include "exact/bvector.h"

namespace reference {

/// Puts the extreme points of a convex plane polygon into cyclic order by
/// insertion, starting with the first point; lists of at most two points
/// stay as they are.
void OrderPolygonVerticesByInsertion(TBVertexList& points);

}  // namespace reference
