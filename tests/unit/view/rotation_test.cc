/*
 * Checks the view rotation functions against the shared global ViewRotation rows and Polygons
 * list. ResetRotation restores exact unit rows and leaves polygons alone. TransformVertex sums the
 * first three matrix columns in a fixed order and ignores the fourth. RotateScene turns every
 * vertex and every ViewRotation row by the same matrix, so successive calls compose. It recomputes
 * normals only for polygons with at least three vertices; shorter ones keep their stored normal.
 */
#include "view/rotation.h"

#include "scene/state.h"
#include "view/view_state.h"
#include "tests/unit/view/geometry_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace geometry_test;

class RotationTest : public ::testing::Test {
protected:
  // ViewRotation and Polygons are globals shared by every test in the binary, so they are reset
  // both before and after each test.
  void SetUp() override { ResetViewState(); }
  void TearDown() override { ResetViewState(); }
};

TEST_F(RotationTest, ResetGivesExactUnitRows) {
  ViewRotation[0] = {0.3, -2, 7};
  ViewRotation[1] = {1e-300, 0, -0.0};
  ViewRotation[2] = {5, 5, 5};
  Polygons.push_back(MakePolygon({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}));
  const TPolygon before = Polygons[0];
  ResetRotation();
  EXPECT_TRUE(Same(ViewRotation[0], {1, 0, 0}));
  EXPECT_TRUE(Same(ViewRotation[1], {0, 1, 0}));
  EXPECT_TRUE(Same(ViewRotation[2], {0, 0, 1}));
  // The old Z was -0.0; signbit shows that the reset writes a positive zero rather than keeping
  // the old value's sign.
  EXPECT_FALSE(std::signbit(ViewRotation[1].Z));
  EXPECT_TRUE(Same(Polygons[0].Vertices[2], before.Vertices[2]));  // touches nothing else
}

TEST_F(RotationTest, TransformVertexSumsColumnsLeftToRightAndIgnoresTranslation) {
  TMatrix m;
  m.Col[0] = {2, 3, 5, 99};
  m.Col[1] = {7, 11, 13, 99};
  m.Col[2] = {17, 19, 23, 99};
  m.Col[3] = {1000, -1000, 42, 1};
  const TVertex r = TransformVertex(m, {1, -2, 0.5});
  // Component X traced: 2*1 + 7*(-2) + 17*0.5 = 2 - 14 + 8.5 = -3.5; the 1000 in the fourth column
  // is never added.
  EXPECT_TRUE(Same(r, {2 - 14 + 8.5, 3 - 22 + 9.5, 5 - 26 + 11.5}));

  // (1e16 + 1) - 1e16 is 0 in double: the order of the sum is visible.
  TMatrix ones;
  ones.Col[0] = {1, 1, 1, 0};
  ones.Col[1] = {1, 1, 1, 0};
  ones.Col[2] = {1, 1, 1, 0};
  const TVertex s = TransformVertex(ones, {1e16, 1, -1e16});
  EXPECT_EQ(s.X, 0.0);
  EXPECT_EQ(s.Y, 0.0);
  EXPECT_EQ(s.Z, 0.0);
}

TEST_F(RotationTest, IdentityKeepsVerticesAndRecomputesNormals) {
  // The stored normal {123, 456, 789} is deliberately wrong, so a matching normal afterwards
  // proves that even the identity recomputes it from the vertices.
  TPolygon p = MakePolygon({{0.1, 0.2, 0.3}, {4, -5, 6}, {-7, 8, 9.5}, {1, 1, 1}}, {123, 456, 789});
  p.R = 0.1;
  p.G = 0.2;
  p.B = 0.3;
  p.Alpha = 0.4;
  Polygons.push_back(p);
  RotateScene(RotationMatrix(0, 0, 0, 1));
  ASSERT_EQ(Polygons.size(), 1u);
  ASSERT_EQ(Polygons[0].Vertices.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(Same(Polygons[0].Vertices[k], p.Vertices[k]));
  EXPECT_TRUE(Same(Polygons[0].Normal, NormalOf(p.Vertices)));
  EXPECT_EQ(Polygons[0].R, 0.1);
  EXPECT_EQ(Polygons[0].G, 0.2);
  EXPECT_EQ(Polygons[0].B, 0.3);
  EXPECT_EQ(Polygons[0].Alpha, 0.4);
  EXPECT_TRUE(Same(ViewRotation[0], {1, 0, 0}));
  EXPECT_TRUE(Same(ViewRotation[2], {0, 0, 1}));
}

TEST_F(RotationTest, TranslationColumnMovesNothing) {
  Polygons.push_back(MakePolygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  // A zero angle about y with a non-zero fourth column: every vertex staying put shows that
  // RotateScene uses only the rotation part.
  RotateScene(RotationMatrix(0, 0, 1, 0, {50, -60, 70, 1}));
  EXPECT_TRUE(Same(Polygons[0].Vertices[0], {1, 0, 0}));
  EXPECT_TRUE(Same(Polygons[0].Vertices[2], {0, 0, 1}));
}

TEST_F(RotationTest, EmptyPolygonsTurnsOnlyTheRotation) {
  const TMatrix m = RotationMatrix(90, 0, 0, 1);
  RotateScene(m);
  EXPECT_TRUE(Polygons.empty());
  // A 90 degree turn about z takes the x row to y and the y row to minus x. Near is used because
  // the cosine of 90 degrees is not exactly zero in double.
  EXPECT_TRUE(Near(ViewRotation[0], {0, 1, 0}));
  EXPECT_TRUE(Near(ViewRotation[1], {-1, 0, 0}));
  EXPECT_TRUE(Near(ViewRotation[2], {0, 0, 1}));
}

TEST_F(RotationTest, SuccessiveStepsCompose) {
  const TMatrix r1 = RotationMatrix(30, 0, 1, 0);
  const TMatrix r2 = RotationMatrix(-50, 0.6, 0, 0.8);
  const TVertexList original = {{3, 1, 2}, {-4, 5, 0.5}, {2, -2, 7}};
  TPolygon p;
  p.Vertices = original;
  Polygons.push_back(p);
  RotateScene(r1);
  RotateScene(r2);
  const TVertex units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 0; k < 3; ++k) {
    // Each row must equal r2 applied after r1 to the unit vector, so the later step acts on the
    // result of the earlier one.
    EXPECT_TRUE(Near(ViewRotation[k], Apply(r2, Apply(r1, units[k])))) << k;
    EXPECT_TRUE(Near(Polygons[0].Vertices[k], Apply(r2, Apply(r1, original[k])), 1e-12)) << k;
  }
  // The normal is the rotated original normal: same side, same length.
  const TVertex expected = Apply(r2, Apply(r1, NormalOf(original)));
  // The normal tolerance is looser than the vertex one, since the normal is recomputed from
  // rotated vertices rather than rotated itself.
  EXPECT_TRUE(Near(Polygons[0].Normal, expected, 1e-10));
}

TEST_F(RotationTest, ShortPolygonIsRotatedButKeepsItsNormal) {
  TPolygon two;
  two.Vertices = {{1, 0, 0}, {0, 2, 0}};
  two.Normal = {7, 8, 9};
  TPolygon none;
  none.Normal = {-1, -2, -3};
  Polygons = {two, none};
  // One polygon has two vertices and the other none: both fall below the three needed for a
  // normal.
  RotateScene(RotationMatrix(90, 0, 0, 1));
  EXPECT_TRUE(Near(Polygons[0].Vertices[0], {0, 1, 0}));
  EXPECT_TRUE(Near(Polygons[0].Vertices[1], {-2, 0, 0}));
  EXPECT_TRUE(Same(Polygons[0].Normal, {7, 8, 9}));
  EXPECT_TRUE(Polygons[1].Vertices.empty());
  EXPECT_TRUE(Same(Polygons[1].Normal, {-1, -2, -3}));
}

}  // namespace
