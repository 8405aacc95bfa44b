#include "commands/svg_export_command.h"

#include "commands/file_error_dialogs.h"
#include "formats/svg_export.h"
#include "scene/state.h"
#include "view/polygon_tree.h"
#include "view/window_projection.h"

#include <GL/gl.h>

bool WriteSVGOfView(std::FILE* out) {
  // The view transform with which every frame draws; a drag step may have
  // left its rotation in the modelview matrix.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, static_cast<GLfloat>(Zoom));

  TGluProjection view;
  glGetDoublev(GL_MODELVIEW_MATRIX, view.Modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, view.Projection);
  glGetIntegerv(GL_VIEWPORT, view.Viewport);
  return WriteSVGDocument(out, FarToNearOrder(PolygonTree), view, Polygons,
                          TSVGPage{ScreenWidth, ScreenHeight, Opacity});
}

void ExportSVG(const std::string& fileName) { WriteFileOrShowError(fileName, WriteSVGOfView); }
