#include "formats/svg_export_gl.h"

#include "formats/atomic_file.h"
#include "formats/file_kind.h"
#include "formats/svg_export.h"
#include "scene/state.h"

#include <GL/gl.h>

bool WriteSVGOfView(std::FILE* out) {
  // The view transform with which every frame draws; a drag step may have
  // left its rotation in the modelview matrix.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, static_cast<GLfloat>(Zoom));

  GLdouble modelview[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  return WriteSVGDocument(out, modelview, projection, viewport);
}

void ExportSVG(const std::string& fileName) {
  try {
    TAtomicFile file(fileName);
    if (file.IsOpen() && WriteSVGOfView(file.Stream()) && file.Commit()) return;
  } catch (const std::exception&) {
    // Out of memory while formatting: reported as a write failure.
  }
  ShowWriteError(fileName);
}
