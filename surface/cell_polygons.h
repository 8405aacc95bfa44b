#pragma once
/// Cell polygons: the exact points of a solved cell, put in cyclic order.

#include "exact/bvector.h"

/// The affine points of the generators with W not zero, in generator order;
/// directions are skipped. The generators' X, Y, Z are divided by W.
TBVertexList GeneratorsToVertices(TBVectorList& generators);

/// Puts the extreme points of a convex plane polygon into cyclic order,
/// starting with the first point; lists of at most two points stay as they are.
void OrderPolygonVertices(TBVertexList& points);

/// D := A x B.
void CrossBVertex(const TBVertex& a, const TBVertex& b, TBVertex& d);

/// The determinant of the rows A, B, D, that is A . (B x D).
TBruch Det3BVertex(const TBVertex& a, const TBVertex& b, const TBVertex& d);

/// Moves the entries J .. size-2 of L one place up (the last slot is
/// overwritten) and stores a copy of V at J.
void InsertBVertex(const TBVertex& v, TBVertexList& l, int j);
