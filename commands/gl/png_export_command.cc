#include "commands/gl/png_export_command.h"

#include "commands/file_error_dialogs.h"
#include "formats/png_export.h"
#include "platform/dialogs.h"
#include "scene/state.h"
#include "scene/surface_hold.h"
#include "view/gl/draw_gl.h"
#include "view/polygon_tree.h"

#include <GL/gl.h>
#include <SDL/SDL.h>

#include <chrono>
#include <exception>
#include <optional>

namespace {

/// How long the main thread waits for the encoder before it reports
/// progress (and so handles the windows' events) again.
constexpr std::chrono::milliseconds kEncoderWait{20};

/// Draws tile (tx, ty) of an s x s tiling into the back buffer, reads it
/// back into Tile (pack alignment 4, rows of TileRowStride(W) bytes, bottom
/// row first, blue-green-red) and shows it.
void RenderTile(int32_t w, int32_t h, int32_t s, int32_t tx, int32_t ty, uint8_t* tile) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const TFrustumBounds f = PNGTileFrustum(w, h, s, tx, ty);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(f.Left, f.Right, f.Bottom, f.Top, 1.0, FarPlane);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, static_cast<GLfloat>(Zoom));

  if (PolygonTree) DrawGL(PolygonTree, PolygonTreeBuilder);
  if (AxesVisible) DrawAxes();

  // Read before the swap: the back buffer holds the tile.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, tile);
  SDL_GL_SwapBuffers();
}

/// Renders the picture strip by strip (the top tile row first: PNG rows run
/// from the top of the image down) into the encoder's buffers while the
/// encoder compresses the strip before; false on any failure. Reports the
/// share of tiles drawn after every tile and while it waits for the
/// encoder, so the windows keep answering.
bool RenderAndWrite(std::FILE* out, int32_t w, int32_t h, int32_t s, const std::string& text) {
  TPNGStripEncoder encoder(out, w, h, s);
  const std::size_t tileBytes = TileRowStride(w) * static_cast<std::size_t>(h);
  const double tiles = static_cast<double>(s) * s;
  double drawn = 0;
  for (int32_t ty = s - 1; ty >= 0; --ty) {
    uint8_t* strip = nullptr;
    while (!strip) {
      if (!encoder.Ok()) return false;
      strip = encoder.FreeStrip(kEncoderWait);
      if (!strip) Dialogs().ShowProgress(text, drawn / tiles);
    }
    for (int32_t tx = 0; tx < s; ++tx) {
      RenderTile(w, h, s, tx, ty, strip + tx * tileBytes);
      Dialogs().ShowProgress(text, ++drawn / tiles);
    }
    encoder.Submit();
  }
  while (true) {
    const std::optional<bool> written = encoder.Finish(kEncoderWait);
    if (written) return *written;
    Dialogs().ShowProgress(text, 1.0);
  }
}

}  // namespace

bool WritePNGImage(std::FILE* out, const std::string& progressText) {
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
    ok = RenderAndWrite(out, w, h, s, progressText);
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
  WriteFileOrShowError(fileName, [&fileName](std::FILE* out) {
    return WritePNGImage(out, WritingText(fileName));
  });
  RequestFrame();
}
