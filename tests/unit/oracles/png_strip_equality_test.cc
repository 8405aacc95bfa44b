/*
 * Checks that the helper-thread PNG encoder gives the same pixels as the older path done on the
 * calling thread. Both pictures are decoded, then their sizes and whole pixel buffers are
 * compared.
 */
#include "tests/oracles/frozen_png_strip.h"
#include "tests/unit/formats/export_test_streams.h"
#include "tests/unit/formats/png_test_support.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

/// The same tagged picture through the old path: tiles copied into one RGB
/// strip on the calling thread, level 3.
std::string EncodeTaggedPictureTheOldWay(int w, int h, int s) {
  TMemoryFile out;
  {
    // The picture is s by s tiles of w by h each, so the first triple gives 2700 by 195 pixels.
    TPNGRowWriter writer(out.Get(), w * s, h * s, kFrozenPNGCompression);
    TFrozenPNGStripImage strip(w, h, s);
    EXPECT_TRUE(strip.Ok());
    // Tile rows run from s-1 down to 0, each written as one strip, and each tile carries the tag
    // ty * 10 + tx.
    for (int ty = s - 1; ty >= 0; --ty) {
      for (int tx = 0; tx < s; ++tx) strip.CopyTile(Tile(w, h, ty * 10 + tx).data(), tx);
      EXPECT_TRUE(strip.WriteStrip(writer));
    }
    EXPECT_TRUE(writer.Finish());
  }
  // The text is read only after the block closes, once the writer has been finished and the strip
  // released.
  return out.Text();
}

TEST(PngStripEqualityTest, TheHelperThreadEncoderKeepsEveryPixel) {
  for (const auto& [w, h, s] :
       {std::tuple{900, 65, 3}, std::tuple{801, 13, 4}, std::tuple{5, 3, 7}}) {
    uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<uint8_t> oldPixels, newPixels;
    ASSERT_TRUE(DecodePNG(EncodeTaggedPictureTheOldWay(w, h, s), w1, h1, oldPixels));
    ASSERT_TRUE(DecodePNG(EncodeTaggedPicture(w, h, s), w2, h2, newPixels));
    EXPECT_EQ(std::tie(w1, h1), std::tie(w2, h2)) << w << " " << s;
    EXPECT_TRUE(oldPixels == newPixels) << w << " " << h << " " << s;
  }
}

}  // namespace
