#include "view/gl/draw_gl.h"

#include "scene/state.h"
#include "view/polygon_tree.h"

#include <GL/gl.h>

#include <array>
#include <cstddef>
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

/// Polygons of the tree's walk that are fetched ahead of their drawing.
constexpr std::size_t kDrawBatch = 64;
/// How far ahead of the polygon being drawn its vertices are fetched.
constexpr std::size_t kVertexLookahead = 8;

/// Asks for the cache lines of P's record (it may straddle two).
void PrefetchRecord(const TPolygon* p) {
  __builtin_prefetch(p);
  __builtin_prefetch(reinterpret_cast<const char*>(p) + sizeof(TPolygon) - 1);
}

/// Asks for the first and the last cache line of P's vertices.
void PrefetchVertices(const TPolygon* p) {
  const TVertexList& v = p->Vertices;
  if (v.empty()) return;
  __builtin_prefetch(v.data());
  __builtin_prefetch(reinterpret_cast<const char*>(v.data() + v.size()) - 1);
}

/// Draws Count polygons in turn, fetching the vertices of each a few
/// polygons ahead.
void DrawBatch(const TPolygon* const* batch, std::size_t count) {
  for (std::size_t k = 0; k < count && k < kVertexLookahead; ++k) PrefetchVertices(batch[k]);
  for (std::size_t k = 0; k < count; ++k) {
    if (k + kVertexLookahead < count) PrefetchVertices(batch[k + kVertexLookahead]);
    DrawPolygon(*batch[k]);
  }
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

/// The three axis lines through the data origin along the rotated axes, each
/// from +Length to -Length.
void DrawAxisLines(double length) {
  for (const TVertex& axis : ViewRotation) {
    const GLdouble end[3] = {length * axis.X, length * axis.Y, length * axis.Z};
    const GLdouble opposite[3] = {-end[0], -end[1], -end[2]};
    BeginBlackLines();
    glVertex3dv(end);
    glVertex3dv(opposite);
    glEnd();
  }
}

/// Multiplies the accumulated rotation onto the modelview and reads the
/// result back into B: frame B, the caller's translation times the
/// rotation, whose local axes are the rotated data axes.
void MultiplyAxesFrame(GLdouble b[16]) {
  GLdouble a[16] = {};
  for (int k = 0; k < 3; ++k) {
    a[4 * k + 0] = ViewRotation[k].X;
    a[4 * k + 1] = ViewRotation[k].Y;
    a[4 * k + 2] = ViewRotation[k].Z;
  }
  a[15] = 1;
  glMultMatrixd(a);
  glGetDoublev(GL_MODELVIEW_MATRIX, b);
}

/// The letter Z of size S in the local x-z plane: top bar, diagonal, bottom bar.
void DrawLetterZ(double s) {
  BeginBlackLines();
  glVertex3d(-s / 2, 0, s);
  glVertex3d(s / 2, 0, s);
  glVertex3d(s / 2, 0, s);
  glVertex3d(-s / 2, 0, -s);
  glVertex3d(-s / 2, 0, -s);
  glVertex3d(s / 2, 0, -s);
  glEnd();
}

/// The letter X of size S in the local x-z plane: two crossing diagonals.
void DrawLetterX(double s) {
  BeginBlackLines();
  glVertex3d(-s / 2, 0, s);
  glVertex3d(s / 2, 0, -s);
  glVertex3d(-s / 2, 0, -s);
  glVertex3d(s / 2, 0, s);
  glEnd();
}

/// The letter Y of size S in the local y-z plane: two arms from the centre
/// outward and a stem toward the origin.
void DrawLetterY(double s) {
  BeginBlackLines();
  glVertex3d(0, -s / 2, s);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 0, 0);
  glVertex3d(0, s / 2, s);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 0, -s);
  glEnd();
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
  gluPerspective(FieldOfView, static_cast<double>(ScreenWidth) / static_cast<double>(ScreenHeight),
                 NearPlane, FarPlane);
  glMatrixMode(GL_MODELVIEW);
}

void DrawGL(const TPolygonTree& node, TPolygonTreeBuilder& builder) {
  // Back subtree, node, front subtree: far to near. The walk needs no
  // recursion, so a degenerate (list-like) tree cannot overflow the stack;
  // its stack is kept in the builder between frames, so drawing allocates
  // nothing once it has grown to the tree's depth. The walk's polygons are
  // drawn a batch at a time: the tree puts neighbours in the list far apart, so each
  // polygon's record and vertices are fetched from memory ahead of the
  // calls that send them, in the same order.
  std::array<const TPolygon*, kDrawBatch> batch;
  std::size_t count = 0;
  WalkPolygonTree(node.get(), builder.Walk, [&](int32_t index) {
    const TPolygon* p = &Polygons[static_cast<std::size_t>(index)];
    PrefetchRecord(p);
    batch[count++] = p;
    if (count == kDrawBatch) {
      DrawBatch(batch.data(), count);
      count = 0;
    }
  });
  DrawBatch(batch.data(), count);
}

void DrawPolygonsInListOrder() {
  for (const TPolygon& p : Polygons) {
    if (p.Vertices.size() >= 3) DrawPolygon(p);
  }
}

void DrawAxes() {
  const double length = -Zoom / 3;
  const double s = -Zoom / 150;
  const bool lettersVisible = s > 0;

  DrawAxisLines(length);
  GLdouble b[16];
  MultiplyAxesFrame(b);

  // z arrow and letter Z.
  DrawArrowhead(length);
  if (lettersVisible) DrawLetterZ(s);

  // x arrow and letter X: local +z turned onto the rotated x axis.
  glLoadMatrixd(b);
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  DrawArrowhead(length);
  if (lettersVisible) DrawLetterX(s);

  // y arrow and letter Y: local +z turned onto the rotated y axis.
  glLoadMatrixd(b);
  glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
  DrawArrowhead(length);
  if (lettersVisible) DrawLetterY(s);

  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, static_cast<GLfloat>(Zoom));
}
