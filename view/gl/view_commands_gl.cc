/*
 * Carries out the OpenGL side of the view commands. Each command runs its headless step, copies
 * the resulting flag or colour into OpenGL state, and then requests a frame. ApplyViewGLState
 * replays the depth test and the clear colour into a fresh context.
 */
#include "view/gl/view_commands_gl.h"

#include "scene/state.h"
#include "view/gl/draw_gl.h"
#include "view/view_commands.h"

#include <GL/gl.h>

#include <cstdint>

namespace {

/// Switches OpenGL's depth test to match DepthTestOn.
void ApplyDepthTest() {
  if (DepthTestOn) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
}

}  // namespace

void FitCommand() {
  // The projection is rebuilt only when FitZoomAndFarPlane reports a grown far plane, but a frame
  // is requested either way.
  if (FitZoomAndFarPlane()) SetProjection();
  RequestFrame();
}

std::string TransparencyCommand(int level) {
  std::string caption = SetTransparencyLevel(level);
  // The level can also change the depth-buffer setting, whose caption is returned here, so the
  // depth test is applied again.
  ApplyDepthTest();
  RequestFrame();
  return caption;
}

std::string ToggleDepthTestCommand() {
  std::string caption = ToggleDepthTestFlag();
  ApplyDepthTest();
  RequestFrame();
  return caption;
}

namespace {
/// Sets the clear colour to BackgroundColor (its bytes divided by 255).
void ApplyBackgroundColor() {
  glClearColor(static_cast<GLclampf>(BackgroundColor.R), static_cast<GLclampf>(BackgroundColor.G),
               static_cast<GLclampf>(BackgroundColor.B), 0.0f);
}
}  // namespace

void BackgroundColorCommand() {
  if (!ChooseBackgroundColor()) return;
  ApplyBackgroundColor();
  RequestFrame();
}

void ApplyViewGLState() {
  ApplyDepthTest();
  ApplyBackgroundColor();
}
