/*
 * Checks how CellToPolygon turns an exact cell into a double polygon. The normal's sign follows
 * the order of the vertices, and the colour is copied with alpha 1. Vertices and normal reach
 * doubles by the roundings these tests pin down.
 */
#include "surface/cell_to_polygon.h"

#include <gtest/gtest.h>

namespace {

/// An exact point from three doubles (each exactly).
TBVertex Point(double x, double y, double z) {
  // mpq_set_d converts a double exactly, so each coordinate holds exactly the value given.
  TBVertex p;
  mpq_set_d(p.X.Raw(), x);
  mpq_set_d(p.Y.Raw(), y);
  mpq_set_d(p.Z.Raw(), z);
  return p;
}

TEST(CellToPolygon, NormalSideColourAndConversion) {
  const TColor color{0.1, 0.2, 0.3};
  // Taken in this order, (0,0,0), (1,0,0), (1,1,0) run counter-clockwise seen from +z, which gives
  // the normal (0,0,1).
  TPolygon up = CellToPolygon({Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0)}, color);
  EXPECT_EQ(up.Normal.X, 0);
  EXPECT_EQ(up.Normal.Y, 0);
  EXPECT_EQ(up.Normal.Z, 1);
  // The same triangle in reverse order gets the normal (0,0,-1), while the colour passes through
  // unchanged.
  TPolygon down = CellToPolygon({Point(1, 1, 0), Point(1, 0, 0), Point(0, 0, 0)}, color);
  EXPECT_EQ(down.Normal.Z, -1);
  EXPECT_EQ(down.R, 0.1);
  EXPECT_EQ(down.G, 0.2);
  EXPECT_EQ(down.B, 0.3);
  EXPECT_EQ(down.Alpha, 1.0);
  ASSERT_EQ(down.Vertices.size(), 3u);
  EXPECT_EQ(down.Vertices[0].X, 1);

  // 1/10 becomes a double by rounding toward zero, one unit below 0.1.
  TBVertex tenth;
  tenth.X.SetRatio(1, 10);
  TPolygon cut = CellToPolygon({tenth, Point(0, 1, 0), Point(0, 0, 1), Point(1, 1, 1)}, color);
  EXPECT_EQ(cut.Vertices[0].X, 0x1.9999999999999p-4);
  // All four vertices of the cell are kept, so a cell is not split into triangles.
  EXPECT_EQ(cut.Vertices.size(), 4u);
}

TEST(CellToPolygon, NormalIsFormedInExtendedPrecision) {
  // With double arithmetic the x component would end in ...a9p+6.
  TPolygon p =
      CellToPolygon({Point(0x1.b226aa8eb4634p+2, 0x1.7f675b1156f8cp+3, -0x1.467921e338019p+3),
                     Point(0x1.4e6ec17ebaf1p+3, -0x1.321d6fc424cf3p+3, -0x1.7ba763ce4d473p+3),
                     Point(0x1.1bc0c1fc8f323p+3, 0x1.55f08b5f8bc87p+3, -0x1.9e7349eb4d323p+2)},
                    TColor{});
  EXPECT_EQ(p.Normal.X, -0x1.49ccd179b82a8p+6);
}

}  // namespace
