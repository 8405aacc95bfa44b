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
