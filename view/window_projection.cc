/*
 * Wraps gluProject over one view's stored matrices and viewport.
 */
#include "view/window_projection.h"

#include <GL/glu.h>

bool TGluProjection::operator()(const TVertex& v, double& winX, double& winY) const {
  // gluProject also writes window depth, which is discarded.
  GLdouble winZ = 0;
  return gluProject(v.X, v.Y, v.Z, Modelview, Projection, Viewport, &winX, &winY, &winZ) == GL_TRUE;
}
