#include "commands/gl/svg_export_command.h"

#include "commands/file_error_dialogs.h"
#include "formats/svg_export.h"
#include "scene/state.h"
#include "view/polygon_tree.h"
#include "view/window_projection.h"

#include <GL/gl.h>

#include <vector>

namespace {

/// What the drawing is made of, read on the main thread: the order of the
/// tree, the matrices and the viewport of the view, the page.
struct TSVGView {
  std::vector<int32_t> Order;
  TGluProjection Projection;
  TSVGPage Page;
};

/// Reads the view as every frame draws it; a drag step may have left its
/// rotation in the modelview matrix.
TSVGView ReadSVGView() {
  // The view transform with which every frame draws; a drag step may have
  // left its rotation in the modelview matrix.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, static_cast<GLfloat>(Zoom));

  TSVGView view{FarToNearOrder(PolygonTree), {}, TSVGPage{ScreenWidth, ScreenHeight, Opacity}};
  glGetDoublev(GL_MODELVIEW_MATRIX, view.Projection.Modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, view.Projection.Projection);
  glGetIntegerv(GL_VIEWPORT, view.Projection.Viewport);
  return view;
}

}  // namespace

void ExportSVG(const std::string& fileName) {
  // OpenGL on this thread; the document, which reads only Polygons, on a
  // helper.
  const TSVGView view = ReadSVGView();
  WriteFileInBackgroundOrShowError(fileName, [&view](std::FILE* out) {
    return WriteSVGDocument(out, view.Order, view.Projection, Polygons, view.Page);
  });
}
