#include "view/gl/sdl_window_gl.h"

#include "platform/out_of_memory.h"
#include "scene/state.h"
#include "view/drag_step.h"
#include "view/gl/draw_gl.h"
#include "view/gl/view_commands_gl.h"
#include "view/polygon_tree.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

SDL_Surface* ScreenSurface = nullptr;

namespace {

/// Colour depth of both video modes.
constexpr int ScreenBitsPerPixel = 32;

/// SDL's video information, copied once while the window is opened.
SDL_VideoInfo VideoInfo{};
/// The video mode flags of the OpenGL window.
Uint32 VideoFlags = 0;

/// Writes one line of start-up progress or farewell to standard output.
void PrintLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
}

/// Prints Prefix immediately followed by SDL's error text.
void PrintSDLError(const char* prefix) {
  std::fputs(prefix, stdout);
  PrintLine(SDL_GetError());
}

/// Byte Index of the video information's flag word (byte 0: hw_available,
/// wm_available; byte 1: the blit capabilities).
unsigned char VideoInfoFlagByte(int index) {
  unsigned char bytes[sizeof(Uint32)];
  std::memcpy(bytes, &VideoInfo, sizeof bytes);
  return bytes[index];
}

/// The OpenGL attributes of the drawing window; with Samples > 1 also the
/// multisampling pair. The results are ignored.
void SetGLAttributes(int32_t samples) {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (samples > 1) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
  }
}

/// Withdraws the multisampling request, for a retry without it.
void ClearMultisampling() {
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

/// Whether the context still answers a query. Mesa's software renderer,
/// when a vertex buffer finds no memory between glBegin and glEnd, keeps
/// the context inside that pair for good: every later call is ignored
/// (state, reads and drawing), and the window would show its last picture.
bool GLAnswers() {
  GLint mode = -1;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  return mode != -1;
}

/// Address space that must be free before a context is made anew: the
/// software renderer compiles its shaders again, and LLVM ends the process
/// when that finds no memory.
constexpr std::size_t kContextRoom = std::size_t{256} << 20;

/// Replaces a context that no longer answers by a new one with the same
/// state, once there is room for it. False while there is none (or the
/// new one does not answer either): a later frame tries again.
bool RenewGLContext() {
  if (!AddressSpaceRoom(kContextRoom)) return false;
  // SDL keeps its OpenGL context over a new mode of the same kind; a mode
  // without OpenGL in between makes it let go of the old one.
  SDL_Surface* plain =
      SDL_SetVideoMode(ScreenWidth, ScreenHeight, ScreenBitsPerPixel, VideoFlags & ~SDL_OPENGL);
  if (plain == nullptr) return false;
  ScreenSurface = plain;
  SDL_Surface* gl = SDL_SetVideoMode(ScreenWidth, ScreenHeight, ScreenBitsPerPixel, VideoFlags);
  if (gl == nullptr) return false;
  ScreenSurface = gl;
  InitGLState();
  ApplyViewGLState();
  return GLAnswers();
}

/// The turn of a drag step as OpenGL makes it: M = Rx(angleX) * Ry(angleY),
/// so a vertex turns about y first, then about x (the angles in single
/// precision). The modelview keeps M until the next frame loads the identity.
/// Nothing from a context that no longer answers; the next frame makes a
/// new one.
std::optional<TMatrix> GLDragTurn(const TDragAngles& angles) {
  if (!GLAnswers()) {
    RequestFrame();
    return std::nullopt;
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(static_cast<GLfloat>(angles.AngleX), 1.0f, 0.0f, 0.0f);
  glRotatef(static_cast<GLfloat>(angles.AngleY), 0.0f, 1.0f, 0.0f);
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  TMatrix rotation;
  for (int c = 0; c < 4; ++c) {
    rotation.Col[c] = {m[4 * c + 0], m[4 * c + 1], m[4 * c + 2], m[4 * c + 3]};
  }
  return rotation;
}

/// The event loop's view of an SDL event (coordinates widened to 32 bits).
TWindowEvent ToWindowEvent(const SDL_Event& event) {
  using K = TWindowEvent::TKind;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      return {K::ButtonDown, event.button.x, event.button.y};
    case SDL_MOUSEBUTTONUP:
      return {K::ButtonUp, event.button.x, event.button.y};
    case SDL_MOUSEMOTION:
      return {K::Motion, event.motion.x, event.motion.y};
    case SDL_VIDEOEXPOSE:
      return {K::Expose};
    case SDL_QUIT:
      return {K::Quit};
    default:
      return {K::Ignored};
  }
}

/// How a frame orders the surface.
enum class TSurfaceOrder { Tree, List };

/// True from a frame that ran short of memory, and showed the dialog, until
/// a frame is drawn whole again: a frame every tick must not mean a dialog
/// every tick.
bool ShortOfMemoryShown = false;

/// The out-of-memory dialog of a frame, once until a frame is drawn whole.
void SayShortOfMemoryOnce() {
  if (ShortOfMemoryShown) return;
  ShortOfMemoryShown = true;
  ShowOutOfMemoryError();
}

/// One frame: the background, the surface while Idle is true and the tree
/// is not empty (far to near through the tree, or in list order), the axes
/// when shown, then the buffer swap.
void DrawPicture(TSurfaceOrder order) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, static_cast<GLfloat>(Zoom));
  if (Idle.load(std::memory_order_acquire) && PolygonTree) {
    if (order == TSurfaceOrder::Tree) {
      DrawGL(PolygonTree, PolygonTreeBuilder);
    } else {
      DrawPolygonsInListOrder();
    }
  }
  if (AxesVisible) DrawAxes();
  SDL_GL_SwapBuffers();
}

}  // namespace

void SetSDLHints() {
  // SDL 1.2 runs on SDL2 here, which drops a button press that comes within
  // a few milliseconds of its window taking focus. Under a window manager
  // the press that focuses the drawing window starts a drag, so it must count.
  setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 0);
}

void InitSDL(int32_t samples) {
  PrintLine("Initalisiere SDL...");
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    PrintSDLError("Initalisierung von SDL schlug fehl:");
    ShutdownSDL();
  }

  // A first window without OpenGL, so that the video information is known.
  ScreenSurface = SDL_SetVideoMode(ScreenWidth, ScreenHeight, ScreenBitsPerPixel, VideoFlags);
  if (ScreenSurface == nullptr) {
    PrintSDLError("Erzeugen einer SDL-Oberfläche schlug fehl:");
    ShutdownSDL();
  }

  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  if (info == nullptr) {
    PrintLine("Grafikkarte konnte nicht ermittelt werden.");
    ShutdownSDL();
  }
  VideoInfo = *info;

  VideoFlags = SDL_OPENGL | SDL_HWPALETTE | SDL_DOUBLEBUF;
  if (VideoInfoFlagByte(0) != 0) {
    PrintLine("Hardware-Oberfläche aktiviert...");
    VideoFlags |= SDL_HWSURFACE;
  } else {
    PrintLine("Software-Oberfläche aktiviert...");
  }
  if (VideoInfoFlagByte(1) != 0) {
    PrintLine("Hardware-Unterstützung aktiviert...");
    VideoFlags |= SDL_HWACCEL;
  } else {
    PrintLine("Software-Unterstützung aktiviert...");
  }
  std::fflush(stdout);

  SetGLAttributes(samples);
  SDL_WM_SetCaption("Zeichenfläche", nullptr);

  // The OpenGL window replaces the first one. Without a visual that has the
  // asked-for samples, the window is opened without multisampling.
  ScreenSurface = SDL_SetVideoMode(ScreenWidth, ScreenHeight, ScreenBitsPerPixel, VideoFlags);
  if (ScreenSurface == nullptr && samples > 1) {
    ClearMultisampling();
    ScreenSurface = SDL_SetVideoMode(ScreenWidth, ScreenHeight, ScreenBitsPerPixel, VideoFlags);
  }
  if (ScreenSurface == nullptr) {
    PrintLine("OpenGL-Unterstützung für SDL-Oberfläche konnte nicht aktiviert werden.");
    ShutdownSDL();
  }
}

std::string InitDrawing(int32_t samples) {
  InitSDL(samples);
  InitGLState();
  Quadric = gluNewQuadric();
  const GLubyte* version = glGetString(GL_VERSION);
  return version ? reinterpret_cast<const char*>(version) : "";
}

void ShutdownDrawing() {
  if (Quadric == nullptr) return;
  gluDeleteQuadric(Quadric);
  Quadric = nullptr;
}

void ShutdownSDL() {
  std::cout.flush();
  PrintLine("Ressourcen freigeben...");
  std::fflush(stdout);
  SDL_FreeSurface(ScreenSurface);
  ScreenSurface = nullptr;
  SDL_Quit();
  PrintLine("Auf Wiedersehen.");
  std::fflush(stdout);
  // End here without static destructors or atexit handlers: a worker may
  // still be computing on Terms and Polygons, which those would free under
  // it. The system reclaims the memory, the quadric and the connections.
  _exit(0);
}

void ProcessSDLEvents() {
  // Before the window is opened there is no event queue to drain.
  if (ScreenSurface == nullptr) return;
  // Everything waiting now, with each run of motions merged into one drag
  // step. Motions that come while a slow step runs wait for the next tick:
  // this tick draws the turned surface after its events, the next merges
  // the waiting motions into one step again. They never pile up, and a long
  // drag still shows its progress.
  std::vector<TWindowEvent> waiting;
  SDL_Event event;
  while (SDL_PollEvent(&event)) waiting.push_back(ToWindowEvent(event));
  for (const TWindowEvent& e : MergeMotions(waiting)) {
    switch (e.Kind) {
      case TWindowEvent::TKind::ButtonDown:
        PressMouseButton(e.X, e.Y);
        break;
      case TWindowEvent::TKind::ButtonUp:
        ReleaseMouseButton();
        break;
      case TWindowEvent::TKind::Motion:
        RunDragStep(e.X, e.Y, GLDragTurn);
        break;
      case TWindowEvent::TKind::Expose:
        RequestFrame();
        break;
      case TWindowEvent::TKind::Quit:
        ShutdownSDL();
      case TWindowEvent::TKind::Ignored:
        break;
    }
  }
}

void DrawFrame() {
  if (ScreenSurface == nullptr || !NeedsRedraw.exchange(false, std::memory_order_acq_rel)) return;
  if (!GLAnswers() && !RenewGLContext()) {
    // Nothing can be drawn before there is room for a new context: the next
    // tick asks again, and the dialog says why once.
    RequestFrame();
    SayShortOfMemoryOnce();
    return;
  }
  bool whole = true;
  try {
    DrawPicture(TSurfaceOrder::Tree);
  } catch (const std::bad_alloc&) {
    // The walk's stack could not grow: the same frame in list order, which
    // allocates nothing.
    DrawPicture(TSurfaceOrder::List);
    whole = false;
  }
  if (!GLAnswers()) {
    // Mesa ran short inside this frame and stopped answering: the window
    // shows what it swapped, a cleared or half-drawn picture. The frame is
    // asked for again, so that a later tick opens a new context as soon as
    // there is room and draws the surface, without waiting for a drag or
    // an exposure.
    RequestFrame();
    whole = false;
  }
  if (whole) {
    ShortOfMemoryShown = false;
  } else {
    SayShortOfMemoryOnce();
  }
}
