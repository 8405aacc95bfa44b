#include "formats/png_export.h"

#include "tests/unit/formats/export_test_streams.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kT = std::tan(45 * M_PI / 360);

TEST(PngTileFrustumTest, OneTileIsTheWholeViewFrustum) {
  const TFrustumBounds f = PNGTileFrustum(900, 650, 1, 0, 0);
  EXPECT_DOUBLE_EQ(f.Top, 0.41421356237309503);
  EXPECT_EQ(f.Top, kT);
  EXPECT_EQ(f.Bottom, -kT);
  EXPECT_EQ(f.Left, (900.0 / 650) * -kT);
  EXPECT_EQ(f.Right, -((900.0 / 650) * -kT));
}

TEST(PngTileFrustumTest, FactorTwoQuarters) {
  const double r = (900.0 / 650) * kT;
  struct Case {
    int tx, ty;
    double left, right, bottom, top;
  };
  const Case cases[] = {{0, 0, -r, 0, -kT, 0},
                        {1, 0, 0, r, -kT, 0},
                        {0, 1, -r, 0, 0, kT},
                        {1, 1, 0, r, 0, kT}};
  for (const Case& c : cases) {
    const TFrustumBounds f = PNGTileFrustum(900, 650, 2, c.tx, c.ty);
    EXPECT_DOUBLE_EQ(f.Left, c.left) << c.tx << "," << c.ty;
    EXPECT_DOUBLE_EQ(f.Right, c.right) << c.tx << "," << c.ty;
    EXPECT_DOUBLE_EQ(f.Bottom, c.bottom) << c.tx << "," << c.ty;
    EXPECT_DOUBLE_EQ(f.Top, c.top) << c.tx << "," << c.ty;
  }
}

TEST(PngTileFrustumTest, TilesAbutExactlyAndSpanTheView) {
  for (int s : {3, 7, 100}) {
    const TFrustumBounds whole = PNGTileFrustum(801, 650, 1, 0, 0);
    for (int i = 0; i < s; ++i) {
      const TFrustumBounds a = PNGTileFrustum(801, 650, s, i, i);
      EXPECT_GT(a.Right, a.Left);
      EXPECT_GT(a.Top, a.Bottom);
      if (i + 1 < s) {
        const TFrustumBounds b = PNGTileFrustum(801, 650, s, i + 1, i + 1);
        EXPECT_EQ(a.Right, b.Left) << s << " " << i;
        EXPECT_EQ(a.Top, b.Bottom) << s << " " << i;
      }
      // Equal widths: (r - l) / s within rounding.
      EXPECT_NEAR(a.Right - a.Left, (whole.Right - whole.Left) / s, 1e-15);
    }
    EXPECT_EQ(PNGTileFrustum(801, 650, s, 0, 0).Left, whole.Left);
    EXPECT_EQ(PNGTileFrustum(801, 650, s, 0, 0).Bottom, whole.Bottom);
    EXPECT_DOUBLE_EQ(PNGTileFrustum(801, 650, s, s - 1, s - 1).Right, whole.Right);
    EXPECT_DOUBLE_EQ(PNGTileFrustum(801, 650, s, s - 1, s - 1).Top, whole.Top);
  }
}

TEST(PngTileRowStrideTest, ThreeBytesAPixelRoundedUpToFour) {
  const std::pair<int, std::size_t> cases[] = {{900, 2700}, {801, 2404}, {1, 4}, {2, 8},
                                               {3, 12}, {4, 12}, {5, 16}, {1024, 3072}};
  for (const auto& [w, s] : cases) EXPECT_EQ(TileRowStride(w), s) << w;
}

/// A read-back tile of W x H with pixel (x, y) (y from the bottom) as
/// blue = x, green = y, red = Tag, and 0xEE in every fill byte.
std::vector<uint8_t> Tile(int w, int h, uint8_t tag) {
  const std::size_t stride = TileRowStride(w);
  std::vector<uint8_t> tile(stride * h, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = tile.data() + y * stride + x * 3;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = tag;
    }
  return tile;
}

TEST(PngCopyTileTest, FlipsRowsSwapsChannelsAndSkipsFillBytes) {
  for (int w : {3, 4, 5, 7}) {  // fill bytes 3, 0, 1, 3
    const int h = 4, s = 3, tx = 1;
    const std::vector<uint8_t> tile = Tile(w, h, 42);
    std::vector<uint8_t> strip(static_cast<std::size_t>(w) * s * 3 * h, 0);
    CopyTileIntoStrip(tile.data(), w, h, tx, static_cast<std::size_t>(w) * s, strip.data());
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w * s; ++col) {
        const uint8_t* p = strip.data() + (row * w * s + col) * 3;
        if (col / w != tx) {
          EXPECT_EQ(p[0] | p[1] | p[2], 0) << w << " " << row << " " << col;
          continue;
        }
        EXPECT_EQ(p[0], 42) << w << " " << row << " " << col;           // red
        EXPECT_EQ(p[1], h - 1 - row) << w << " " << row << " " << col;  // green: flipped
        EXPECT_EQ(p[2], col - tx * w) << w << " " << row << " " << col; // blue
      }
  }
}

/// Decodes a PNG from memory into 8-bit RGB rows; false when it is invalid.
bool DecodePNG(const std::string& data, uint32_t& w, uint32_t& h, std::vector<uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
  image.format = PNG_FORMAT_RGB;
  w = image.width;
  h = image.height;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

TEST(PngStripImageTest, StripsFromTheTopComposeTheEnlargedPicture) {
  const int w = 5, h = 3, s = 3;  // width 5: one fill byte per tile row
  TMemoryFile out;
  {
    TPNGRowWriter writer(out.Get(), w * s, h * s);
    TPNGStripImage strip(w, h, s);
    ASSERT_TRUE(strip.Ok());
    for (int ty = s - 1; ty >= 0; --ty) {
      for (int tx = 0; tx < s; ++tx) strip.CopyTile(Tile(w, h, ty * 10 + tx).data(), tx);
      ASSERT_TRUE(strip.WriteStrip(writer));
    }
    ASSERT_TRUE(writer.Finish());
  }
  uint32_t pw = 0, ph = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodePNG(out.Text(), pw, ph, rgb));
  ASSERT_EQ(pw, uint32_t(w * s));
  ASSERT_EQ(ph, uint32_t(h * s));
  for (int row = 0; row < h * s; ++row)
    for (int col = 0; col < w * s; ++col) {
      const uint8_t* p = rgb.data() + (row * w * s + col) * 3;
      // Tile row 0 fills the bottom strip of the picture.
      const int ty = s - 1 - row / h, tx = col / w;
      EXPECT_EQ(p[0], ty * 10 + tx) << row << " " << col;
      EXPECT_EQ(p[1], h - 1 - row % h) << row << " " << col;
      EXPECT_EQ(p[2], col % w) << row << " " << col;
    }
}

TEST(PngRowWriterTest, FailingStreamMakesTheWriterFail) {
  const std::vector<uint8_t> row(12, 7);
  for (std::size_t limit : {0, 20, 60}) {
    TFailingFile out(limit);
    TPNGRowWriter writer(out.Get(), 4, 2);
    EXPECT_FALSE(writer.Ok() && writer.WriteRow(row.data()) && writer.WriteRow(row.data()) &&
                 writer.Finish())
        << limit;
    EXPECT_FALSE(writer.Ok());
    EXPECT_FALSE(writer.WriteRow(row.data()));
    EXPECT_FALSE(writer.Finish());
  }
}

TEST(PngRowWriterTest, TooFewRowsIsNoImage) {
  TMemoryFile out;
  TPNGRowWriter writer(out.Get(), 4, 2);
  const std::vector<uint8_t> row(12, 7);
  ASSERT_TRUE(writer.WriteRow(row.data()));
  EXPECT_FALSE(writer.Finish());
}

}  // namespace
