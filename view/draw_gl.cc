#include "view/draw_gl.h"

#include "scene/state.h"
#include "view/polygon_tree.h"

#include <GL/gl.h>

#include <vector>

GLUquadric* Quadric = nullptr;

namespace {

/// Directional light from the viewer's side, along the viewing axis.
constexpr GLfloat LightPosition[4] = {0.0f, 0.0f, 1.0f, 0.0f};
/// Vertical field of view of the projection, in degrees.
constexpr double FieldOfView = 45.0;
/// Near clipping distance of the projection.
constexpr double NearPlane = 1.0;
/// Slices and stacks of each arrowhead cone.
constexpr GLint ConeSubdivisions = 10;

/// Sends one polygon: normal, colour with the global opacity, vertices.
void DrawPolygon(const TPolygon& p) {
  glNormal3d(p.Normal.X, p.Normal.Y, p.Normal.Z);
  glColor4d(p.R, p.G, p.B, Opacity * p.Alpha);
  const std::size_t count = p.Vertices.size();
  glBegin(count == 3 ? GL_TRIANGLES : count == 4 ? GL_QUADS : GL_POLYGON);
  for (const TVertex& v : p.Vertices) glVertex3d(v.X, v.Y, v.Z);
  glEnd();
}

/// Starts a black, opaque line batch.
void BeginBlackLines() {
  glBegin(GL_LINES);
  glColor4d(0, 0, 0, 1);
}

/// From the end of an axis (local +z in the current frame) draws the cone
/// outward and moves to the letter's centre. Sizes that are not positive
/// (Zoom at 0 or above) draw no cone.
void DrawArrowhead(double length) {
  glTranslatef(0.0f, 0.0f, static_cast<GLfloat>(length));
  const double baseRadius = -Zoom / 200;
  const double height = -Zoom / 50;
  if (baseRadius > 0 && height > 0 && Quadric != nullptr) {
    gluCylinder(Quadric, baseRadius, 0, height, ConeSubdivisions, ConeSubdivisions);
  }
  glTranslatef(0.0f, 0.0f, static_cast<GLfloat>(-Zoom / 30));
}

}  // namespace

void InitGLState() {
  glClearColor(static_cast<GLclampf>(kStartBackgroundColor.R),
               static_cast<GLclampf>(kStartBackgroundColor.G),
               static_cast<GLclampf>(kStartBackgroundColor.B), 0.0f);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_NORMALIZE);
  // The modelview is still the identity: the light stays fixed to the viewer.
  glLightfv(GL_LIGHT0, GL_POSITION, LightPosition);
  glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1.0f);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glShadeModel(GL_FLAT);
  glViewport(0, 0, ScreenWidth, ScreenHeight);
  glLineWidth(3.0f);
  SetProjection();
  glLoadIdentity();
}

void SetProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(FieldOfView,
                 static_cast<double>(ScreenWidth) / static_cast<double>(ScreenHeight),
                 NearPlane, FarPlane);
  glMatrixMode(GL_MODELVIEW);
}

void DrawGL(const TPolygonTree& node) {
  // Back subtree, node, front subtree: far to near. The walk needs no
  // recursion, so a degenerate (list-like) tree cannot overflow the stack;
  // its stack is kept between frames, so drawing allocates nothing once it
  // has grown to the tree's depth.
  static std::vector<const TPolygonTreeContent*> pending;
  WalkPolygonTree(node.get(), pending, [](int32_t index) {
    DrawPolygon(Polygons[static_cast<std::size_t>(index)]);
  });
}

void DrawAxes() {
  const double length = -Zoom / 3;
  const double s = -Zoom / 150;
  const bool lettersVisible = s > 0;

  // Axis lines through the data origin along the rotated axes.
  for (const TVertex& axis : ViewRotation) {
    const GLdouble end[3] = {length * axis.X, length * axis.Y, length * axis.Z};
    const GLdouble opposite[3] = {-end[0], -end[1], -end[2]};
    BeginBlackLines();
    glVertex3dv(end);
    glVertex3dv(opposite);
    glEnd();
  }

  // Frame B: the caller's translation times the accumulated rotation, so its
  // local axes are the rotated data axes.
  GLdouble a[16] = {};
  for (int k = 0; k < 3; ++k) {
    a[4 * k + 0] = ViewRotation[k].X;
    a[4 * k + 1] = ViewRotation[k].Y;
    a[4 * k + 2] = ViewRotation[k].Z;
  }
  a[15] = 1;
  glMultMatrixd(a);
  GLdouble b[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, b);

  // z arrow and letter Z.
  DrawArrowhead(length);
  if (lettersVisible) {
    BeginBlackLines();
    glVertex3d(-s / 2, 0, s);
    glVertex3d(s / 2, 0, s);
    glVertex3d(s / 2, 0, s);
    glVertex3d(-s / 2, 0, -s);
    glVertex3d(-s / 2, 0, -s);
    glVertex3d(s / 2, 0, -s);
    glEnd();
  }

  // x arrow and letter X.
  glLoadMatrixd(b);
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  DrawArrowhead(length);
  if (lettersVisible) {
    BeginBlackLines();
    glVertex3d(-s / 2, 0, s);
    glVertex3d(s / 2, 0, -s);
    glVertex3d(-s / 2, 0, -s);
    glVertex3d(s / 2, 0, s);
    glEnd();
  }

  // y arrow and letter Y.
  glLoadMatrixd(b);
  glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
  DrawArrowhead(length);
  if (lettersVisible) {
    BeginBlackLines();
    glVertex3d(0, -s / 2, s);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(0, s / 2, s);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, -s);
    glEnd();
  }

  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, static_cast<GLfloat>(Zoom));
}
