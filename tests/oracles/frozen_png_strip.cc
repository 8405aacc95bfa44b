/*
 * Keeps one RGB strip of Scale tiles side by side. CopyTile fills the strip one tile column at a
 * time, and WriteStrip emits its rows. If the allocation fails, ok_ stays false and both methods
 * do nothing.
 */
#include "tests/oracles/frozen_png_strip.h"

#include <new>

TFrozenPNGStripImage::TFrozenPNGStripImage(int32_t width, int32_t height, int32_t scale)
    : width_(width),
      height_(height),
      scale_(scale),
      stripWidth_(static_cast<std::size_t>(width) * scale) {
  try {
    // The size is three bytes per pixel, width*scale pixels per row and height rows. For example,
    // width 100, scale 4 and height 50 give 400 * 3 * 50 = 60000 bytes.
    strip_.resize(stripWidth_ * 3 * static_cast<std::size_t>(height));
    ok_ = true;
  } catch (const std::bad_alloc&) {
    ok_ = false;
  }
}

void TFrozenPNGStripImage::CopyTile(const uint8_t* tile, int32_t tx) {
  if (!ok_ || tx < 0 || tx >= scale_) return;
  CopyTileIntoStrip(tile, width_, height_, tx, stripWidth_, strip_.data());
}

bool TFrozenPNGStripImage::WriteStrip(TPNGRowWriter& writer) const {
  if (!ok_) return false;
  for (int32_t y = 0; y < height_; ++y)
    if (!writer.WriteRow(strip_.data() + static_cast<std::size_t>(y) * stripWidth_ * 3))
      return false;
  return true;
}
