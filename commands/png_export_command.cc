#include "commands/png_export_command.h"

#include "commands/file_error_dialogs.h"
#include "commands/surface_hand_over.h"
#include "formats/png_export.h"
#include "scene/state.h"
#include "view/draw_gl.h"

#include <GL/gl.h>
#include <SDL/SDL.h>

#include <exception>
#include <vector>

namespace {

/// Draws tile (tx, ty) of an s x s tiling into the back buffer, reads it
/// back into Tile (pack alignment 4, rows of TileRowStride(W) bytes, bottom
/// row first, blue-green-red) and shows it.
void RenderTile(int32_t w, int32_t h, int32_t s, int32_t tx, int32_t ty,
                std::vector<uint8_t>& tile) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const TFrustumBounds f = PNGTileFrustum(w, h, s, tx, ty);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(f.Left, f.Right, f.Bottom, f.Top, 1.0, FarPlane);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, static_cast<GLfloat>(Zoom));

  if (PolygonTree) DrawGL(PolygonTree);
  if (AxesVisible) DrawAxes();

  // Read before the swap: the back buffer holds the tile.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, tile.data());
  SDL_GL_SwapBuffers();
}

/// Renders and writes the whole picture; false on any failure.
bool RenderAndWrite(std::FILE* out, int32_t w, int32_t h, int32_t s) {
  std::vector<uint8_t> tile(TileRowStride(w) * static_cast<std::size_t>(h));
  TPNGStripImage strip(w, h, s);
  if (!strip.Ok()) return false;
  TPNGRowWriter writer(out, static_cast<uint32_t>(w) * s, static_cast<uint32_t>(h) * s);
  if (!writer.Ok()) return false;

  // The top tile row first: PNG rows run from the top of the image down.
  for (int32_t ty = s - 1; ty >= 0; --ty) {
    for (int32_t tx = 0; tx < s; ++tx) {
      RenderTile(w, h, s, tx, ty, tile);
      strip.CopyTile(tile.data(), tx);
    }
    if (!strip.WriteStrip(writer)) return false;
  }
  return writer.Finish();
}

}  // namespace

bool WritePNGImage(std::FILE* out) {
  const std::optional<TSurfaceHold> surface = TakeSurfaceForExport();
  if (!surface) {
    // Polygons and PolygonTree belong to running work: draw nothing.
    RequestFrame();
    return false;
  }

  const int32_t w = ScreenWidth;
  const int32_t h = ScreenHeight;
  const int32_t s = PNGScale < 1 ? 1 : PNGScale;

  bool ok = false;
  try {
    ok = RenderAndWrite(out, w, h, s);
  } catch (const std::exception&) {  // no memory for a buffer
    ok = false;
  }

  // Whatever happened: the view's projection back; the hold then gives
  // Idle back and asks for a frame.
  SetProjection();
  glMatrixMode(GL_MODELVIEW);
  return ok;
}

void ExportPNG(const std::string& fileName) {
  // A frame is due whatever happens, also while a write-error dialog shows.
  RequestFrame();
  WriteFileOrShowError(fileName, WritePNGImage);
  RequestFrame();
}
