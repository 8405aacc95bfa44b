#include "view/gl/view_commands_gl.h"

#include "scene/state.h"
#include "view/gl/draw_gl.h"
#include "view/view_commands.h"

#include <GL/gl.h>

#include <cstdint>

namespace {

/// Switches OpenGL's depth test to match DepthTestOn.
void ApplyDepthTest() {
  if (DepthTestOn)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
}

}  // namespace

void FitCommand() {
  if (FitZoomAndFarPlane()) SetProjection();
  RequestFrame();
}

std::string TransparencyCommand(int level) {
  std::string caption = SetTransparencyLevel(level);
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

void BackgroundColorCommand() {
  const std::optional<int32_t> value = ChooseBackgroundColor();
  if (!value) return;
  uint8_t r, g, b;
  SplitColor(*value, r, g, b);
  glClearColor(static_cast<GLclampf>(r / 255.0), static_cast<GLclampf>(g / 255.0),
               static_cast<GLclampf>(b / 255.0), 0.0f);
  RequestFrame();
}
