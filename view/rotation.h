#pragma once
/// Turning the surface: the polygon data itself is rotated, and ViewRotation
/// keeps the accumulated rotation for the axes and the surface file.

#include "geometry/types.h"

/// The image of V under the upper-left 3 by 3 block of M (translation and W
/// ignored): V.X times column 0 plus V.Y times column 1 plus V.Z times
/// column 2, each sum formed left to right.
TVertex TransformVertex(const TMatrix& m, const TVertex& v);

/// Rotates the three rows of Rotation and every vertex of Polygons in place
/// by M's 3 by 3 block, then recomputes each normal from its polygon's first
/// three vertices. A polygon with fewer than three vertices is rotated but
/// keeps its normal. The ordering tree is left for the caller to rebuild.
void RotateScene(const TMatrix& m, TPolygonList& polygons, TVertex (&rotation)[3]);

/// RotateScene on the program-wide Polygons and ViewRotation (drag step).
void RotateScene(const TMatrix& m);
