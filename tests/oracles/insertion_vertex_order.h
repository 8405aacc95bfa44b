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

/// The determinant of the rows A, B, D, that is A . (B x D), as the sum of
/// its six products.
TBruch Det3BVertex(const TBVertex& a, const TBVertex& b, const TBVertex& d);

/// Moves the entries J .. size-2 of L one place up (the last slot is
/// overwritten) and stores a copy of V at J.
void InsertBVertex(const TBVertex& v, TBVertexList& l, int j);

}  // namespace reference
