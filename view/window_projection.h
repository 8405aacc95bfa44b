#pragma once
/// Projection of object points to drawing-window coordinates with the
/// matrices and viewport that OpenGL holds, exactly as gluProject computes it
/// (GLU's arithmetic needs no window).

#include "geometry/types.h"

/// The modelview and projection matrices (column-major) and the viewport of
/// one view; called as a function it projects a point.
struct TGluProjection {
  double Modelview[16] = {};
  double Projection[16] = {};
  int Viewport[4] = {};

  /// Window x and y of V (y counted from the bottom); false when V cannot be
  /// projected (eye depth 0).
  bool operator()(const TVertex& v, double& winX, double& winY) const;
};
