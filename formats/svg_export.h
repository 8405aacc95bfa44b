#pragma once
/// The SVG drawing export without OpenGL: the document and its polygon
/// elements, far to near, projected with given matrices and viewport exactly
/// as gluProject projects them. svg_export_gl.h reads those from the live
/// view.

#include "scene/types.h"

#include <cstdio>

/// Writes one polygon element per node of the subtree under Node, in the
/// order Back subtree, node, Front subtree (far to near). Vertices are
/// projected with gluProject(Modelview, Projection, Viewport); y is counted
/// from ScreenHeight downward. A polygon with a vertex that cannot be
/// projected (eye depth 0) is left out; a zero normal gives shade 0.
/// Returns false when a line could not be written to Out (an open file).
bool WriteSVGPolygons(const TPolygonTreeContent& node, std::FILE* out,
                      const double modelview[16], const double projection[16],
                      const int viewport[4]);

/// Writes the whole document: the seven head lines, the elements of
/// PolygonTree (when not empty), an empty line and "</svg>". Stops at the
/// first line that cannot be written and returns false then.
bool WriteSVGDocument(std::FILE* out, const double modelview[16],
                      const double projection[16], const int viewport[4]);
