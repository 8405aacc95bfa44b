#pragma once
/// The POV-Ray scene: camera and light where the viewer of the drawing
/// window stands, the background colour, and every polygon as one polygon
/// of a union, in list order.

#include "geometry/types.h"

#include <cstdio>

/// What the scene is made of.
struct TPOVScene {
  /// The camera stands at z = -Zoom, the light at z = 1 - Zoom.
  double Zoom = 0;
  TColor Background;
  /// Each polygon's transparency is 1 - Opacity * Alpha.
  double Opacity = 1;
};

/// Writes the scene of Polygons (in list order) to Out (an open file, e.g.
/// TAtomicFile::Stream()), line by line, and stops at the first line that cannot be written.
/// Returns true when every line was handed to the stream; the caller checks the stream (buffered
/// errors) and puts the file in place.
bool WritePOVScene(std::FILE* out, const TPOVScene& scene, const TPolygonList& polygons);
