/*
 * Checks the PNG export pieces from the bottom up: the view frustum of one tile of an enlarged
 * picture, the padded row stride of a read-back tile, the copy of one tile into an RGB strip, the
 * strip encoder and the row writer. The encoder is driven as a caller drives it: wait for a free
 * strip with FreeStrip, fill it, Submit it, then poll Finish until it gives a value. The failure
 * tests require that once the output or the helper thread fails, FreeStrip and Finish answer at
 * once instead of holding the caller.
 */
#include "formats/png_export.h"

#include "tests/unit/formats/export_test_streams.h"
#include "tests/unit/formats/png_test_support.h"

#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Tangent of half of a 45 degree vertical angle (22.5 degrees), about 0.41421: the Top bound of
// the whole view.
const double kT = std::tan(45 * M_PI / 360);

TEST(PngTileFrustumTest, OneTileIsTheWholeViewFrustum) {
  const TFrustumBounds f = PNGTileFrustum(900, 650, 1, 0, 0);
  EXPECT_DOUBLE_EQ(f.Top, 0.41421356237309503);
  EXPECT_EQ(f.Top, kT);
  EXPECT_EQ(f.Bottom, -kT);
  // Compared exactly rather than within ULPs: Left must come out as the aspect times -kT (900/650
  // times -0.41421, about -0.5735) and Right as its exact negation, so the bounds are symmetric to
  // the bit.
  EXPECT_EQ(f.Left, (900.0 / 650) * -kT);
  EXPECT_EQ(f.Right, -((900.0 / 650) * -kT));
}

TEST(PngTileFrustumTest, FactorTwoQuarters) {
  const double r = (900.0 / 650) * kT;
  struct Case {
    int tx, ty;
    double left, right, bottom, top;
  };
  // Factor 2 splits the view at zero on both axes; tx counts from the left and ty from the bottom,
  // so tile (0, 1) is the upper left quarter.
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
        // Shared edges are compared exactly: neighbouring tiles must meet at the very same double.
        // Sampling the diagonal tiles (i, i) covers both axes, and the odd width 801 keeps the
        // aspect from being a round number.
        EXPECT_EQ(a.Right, b.Left) << s << " " << i;
        EXPECT_EQ(a.Top, b.Bottom) << s << " " << i;
      }
      // Equal widths: (r - l) / s within rounding.
      EXPECT_NEAR(a.Right - a.Left, (whole.Right - whole.Left) / s, 1e-15);
    }
    // The first tile starts exactly at the whole view's edges, while the last tile's far edges may
    // differ from the whole view's by a few ULPs, as EXPECT_DOUBLE_EQ allows.
    EXPECT_EQ(PNGTileFrustum(801, 650, s, 0, 0).Left, whole.Left);
    EXPECT_EQ(PNGTileFrustum(801, 650, s, 0, 0).Bottom, whole.Bottom);
    EXPECT_DOUBLE_EQ(PNGTileFrustum(801, 650, s, s - 1, s - 1).Right, whole.Right);
    EXPECT_DOUBLE_EQ(PNGTileFrustum(801, 650, s, s - 1, s - 1).Top, whole.Top);
  }
}

TEST(PngTileRowStrideTest, ThreeBytesAPixelRoundedUpToFour) {
  const std::pair<int, std::size_t> cases[] = {{900, 2700}, {801, 2404}, {1, 4},  {2, 8},
                                               {3, 12},     {4, 12},     {5, 16}, {1024, 3072}};
  // The stride is 3w rounded up to a multiple of 4: 801 pixels give 2403 bytes, padded to 2404; 4
  // pixels give exactly 12; 5 pixels give 15, padded to 16.
  for (const auto& [w, s] : cases) EXPECT_EQ(TileRowStride(w), s) << w;
}

/// A read-back tile of W x H with pixel (x, y) (y from the bottom) as
TEST(PngCopyTileTest, FlipsRowsSwapsChannelsAndSkipsFillBytes) {
  for (int w : {3, 4, 5, 7}) {  // fill bytes 3, 0, 1, 3
    const int h = 4, s = 3, tx = 1;
    // Tile bytes come blue, green, red with y counted from the bottom; the strip is expected red,
    // green, blue with rows from the top, so the copy both flips the rows and swaps the channels.
    const std::vector<uint8_t> tile = Tile(w, h, 42);
    // The strip starts zeroed and holds s tiles side by side with no padding; columns outside tile
    // tx must stay zero, which shows the copy writes only its own tile and never carries the 0xEE
    // fill bytes.
    std::vector<uint8_t> strip(static_cast<std::size_t>(w) * s * 3 * h, 0);
    CopyTileIntoStrip(tile.data(), w, h, tx, static_cast<std::size_t>(w) * s, strip.data());
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w * s; ++col) {
        const uint8_t* p = strip.data() + (row * w * s + col) * 3;
        if (col / w != tx) {
          EXPECT_EQ(p[0] | p[1] | p[2], 0) << w << " " << row << " " << col;
          continue;
        }
        EXPECT_EQ(p[0], 42) << w << " " << row << " " << col;            // red
        EXPECT_EQ(p[1], h - 1 - row) << w << " " << row << " " << col;   // green: flipped
        EXPECT_EQ(p[2], col - tx * w) << w << " " << row << " " << col;  // blue
      }
  }
}

TEST(PngStripEncoderTest, StripsFromTheTopComposeTheEnlargedPicture) {
  // Width 5: one fill byte per tile row; five strips: the two buffers are
  // used again and again.
  for (const auto& [w, h, s] : {std::tuple{5, 3, 3}, std::tuple{4, 2, 5}, std::tuple{7, 1, 1}}) {
    uint32_t pw = 0, ph = 0;
    std::vector<uint8_t> rgb;
    // Each tuple is tile width, tile height and factor; the decoded picture must be w·s by h·s
    // pixels.
    ASSERT_TRUE(DecodePNG(EncodeTaggedPicture(w, h, s), pw, ph, rgb)) << w << " " << s;
    ASSERT_EQ(pw, uint32_t(w * s));
    ASSERT_EQ(ph, uint32_t(h * s));
    for (int row = 0; row < h * s; ++row)
      for (int col = 0; col < w * s; ++col) {
        const uint8_t* p = rgb.data() + (row * w * s + col) * 3;
        // Tile row 0 fills the bottom strip of the picture.
        const int ty = s - 1 - row / h, tx = col / w;
        // For w=5, h=3, s=3, picture row 0 lies in ty = 2, so its pixels carry red 20 + tx.
        EXPECT_EQ(p[0], ty * 10 + tx) << row << " " << col;
        EXPECT_EQ(p[1], h - 1 - row % h) << row << " " << col;
        EXPECT_EQ(p[2], col % w) << row << " " << col;
      }
  }
}

TEST(PngStripEncoderTest, AFailingFileStopsTheEncoderAndTheCaller) {
  // Limits of 0, 40 and 200 bytes make the file fail at different points of the encoding.
  for (std::size_t limit : {0, 40, 200}) {
    TFailingFile out(limit);
    TPNGStripEncoder encoder(out.Get(), 64, 32, 4);
    bool failed = !encoder.Ok();
    for (int strip = 0; strip < 4 && !failed; ++strip) {
      uint8_t* buffer = nullptr;
      while (!buffer && encoder.Ok()) buffer = encoder.FreeStrip(std::chrono::milliseconds(10));
      // FreeStrip gives null after its timeout while the encoder is still busy, so the wait above
      // only gives up once Ok turns false.
      if (!buffer) {
        failed = true;
        break;
      }
      // Noise, so that the image is larger than the file's limit.
      uint32_t noise = 12345u + strip;
      for (std::size_t i = 0; i < RawStripBytes(64, 32, 4); ++i) {
        // A linear congruential sequence; its top byte is used, so the strips hardly compress and
        // the encoded data outgrows every limit.
        noise = noise * 1103515245u + 12345u;
        buffer[i] = static_cast<uint8_t>(noise >> 24);
      }
      encoder.Submit();
    }
    std::optional<bool> done;
    while (!failed && !done) done = encoder.Finish(std::chrono::milliseconds(10));
    // Finish gives no value while work is pending; once it gives one, a failed file requires
    // false.
    EXPECT_TRUE(failed || !*done) << limit;
    EXPECT_FALSE(encoder.Ok()) << limit;
    // A failed encoder hands out no more strips, even with a zero timeout.
    EXPECT_EQ(encoder.FreeStrip(std::chrono::milliseconds(0)), nullptr) << limit;
  }
}

TEST(PngStripEncoderTest, WithoutAHelperThreadTheEncoderFailsAndTheCallerIsNotHeld) {
  TMemoryFile out;
  // Thread starts fail with EAGAIN for this scope, so the encoder cannot start its helper.
  TScopedThreadStartFailure failure(EAGAIN);
  TPNGStripEncoder encoder(out.Get(), 5, 3, 2);
  EXPECT_FALSE(encoder.Ok());
  EXPECT_EQ(encoder.FreeStrip(std::chrono::milliseconds(0)), nullptr);
  // Finish must answer false at once, not an empty optional that would keep the caller polling.
  EXPECT_EQ(encoder.Finish(std::chrono::milliseconds(0)), std::optional<bool>(false));
}

TEST(PngRowWriterTest, FailingStreamMakesTheWriterFail) {
  const std::vector<uint8_t> row(12, 7);
  for (std::size_t limit : {0, 20, 60}) {
    TFailingFile out(limit);
    TPNGRowWriter writer(out.Get(), 4, 2, kPNGExportCompression);
    // Rows of 12 bytes are 4 RGB pixels. The short-circuit chain passes whichever step fails
    // first; the checks below then require the writer to stay failed.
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
  TPNGRowWriter writer(out.Get(), 4, 2, kPNGExportCompression);
  const std::vector<uint8_t> row(12, 7);
  ASSERT_TRUE(writer.WriteRow(row.data()));
  // Height 2 with one row written: Finish must fail rather than close the image early.
  EXPECT_FALSE(writer.Finish());
}

}  // namespace
