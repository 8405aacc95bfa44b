#pragma once
/// The conversion of one exact cell into the floating-point polygon that the
/// view draws: where the exact computation hands its result to the scene.

#include "exact/bvector.h"
#include "geometry/types.h"

/// One exact cell (at least three vertices) as a polygon to draw: vertices
/// through ToDouble, the given colour, alpha 1 and the normal
/// (V2 - V1) x (V0 - V1) formed in extended precision.
TPolygon CellToPolygon(const TBVertexList& cell, const TColor& color);
