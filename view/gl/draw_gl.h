#pragma once
/// The fixed OpenGL state of the drawing window and the drawing of the
/// surface (far to near through the ordering tree) and of the axes.

#include "geometry/types.h"
#include "view/gl_version.h"
#include "view/polygon_tree.h"

#include <GL/glu.h>

/// The GLU quadric of the axis arrowheads; created at start-up after the
/// OpenGL state is set, deleted when the main window is destroyed.
extern GLUquadric* Quadric;

/// Sets lighting, blending, flat shading, viewport and projection once the
/// drawing window exists; leaves the modelview current and the identity.
void InitGLState();

/// Sets the projection again from ScreenWidth, ScreenHeight and FarPlane
/// (45 degrees, near plane 1) and leaves the modelview matrix current.
void SetProjection();

/// Draws the subtree under Node (not empty) back, node, front: far to near,
/// the walk's stack kept in Builder (the builder of Node's tree).
void DrawGL(const TPolygonTree& node, TPolygonTreeBuilder& builder);

/// Draws every polygon of Polygons with at least three vertices in list
/// order, allocating nothing: what a frame shows when the walk of the tree
/// finds no memory (right where the depth test decides, not for blending).
void DrawPolygonsInListOrder();

/// Draws the three rotated axes with arrowheads and letters, sized from
/// Zoom; expects the frame's translation by Zoom and leaves exactly it.
void DrawAxes();
