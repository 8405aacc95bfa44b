#pragma once
/// Read-back tiles with known pixels and a PNG decoder, for the PNG export
/// tests.

#include "formats/png_export.h"
#include "tests/unit/formats/export_test_streams.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <optional>
#include <vector>

/// blue = x, green = y, red = Tag, and 0xEE in every fill byte.
inline std::vector<uint8_t> Tile(int w, int h, uint8_t tag) {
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

/// Decodes a PNG from memory into 8-bit RGB rows; false when it is invalid.
inline bool DecodePNG(const std::string& data, uint32_t& w, uint32_t& h,
                      std::vector<uint8_t>& rgb) {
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

/// Encodes an s x s picture of w x h tiles (tile (tx, ty) tagged
/// ty x 10 + tx) with the strip encoder, the top strip first.
inline std::string EncodeTaggedPicture(int w, int h, int s) {
  TMemoryFile out;
  {
    TPNGStripEncoder encoder(out.Get(), w, h, s);
    EXPECT_TRUE(encoder.Ok());
    const std::size_t tileBytes = TileRowStride(w) * h;
    for (int ty = s - 1; ty >= 0; --ty) {
      uint8_t* strip = nullptr;
      while (encoder.Ok() && !strip) strip = encoder.FreeStrip(std::chrono::milliseconds(10));
      if (!strip) return {};
      for (int tx = 0; tx < s; ++tx) {
        const std::vector<uint8_t> tile = Tile(w, h, ty * 10 + tx);
        std::memcpy(strip + tx * tileBytes, tile.data(), tileBytes);
      }
      encoder.Submit();
    }
    std::optional<bool> done;
    while (!done) done = encoder.Finish(std::chrono::milliseconds(10));
    EXPECT_TRUE(*done);
  }
  return out.Text();
}
