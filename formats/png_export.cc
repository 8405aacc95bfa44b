#include "formats/png_export.h"

#include <cmath>
#include <csetjmp>
#include <new>

TFrustumBounds PNGTileFrustum(int32_t width, int32_t height, int32_t scale, int32_t tx,
                              int32_t ty) {
  // The near-plane rectangle of gluPerspective(45, W / H, 1.0, far).
  const double t = 1.0 * std::tan(45 * M_PI / 360);
  const double b = -t;
  const double l = (static_cast<double>(width) / height) * b;
  const double r = -l;
  TFrustumBounds f;
  f.Left = l + (r - l) * tx / scale;
  f.Right = l + (r - l) * (tx + 1) / scale;
  f.Bottom = b + (t - b) * ty / scale;
  f.Top = b + (t - b) * (ty + 1) / scale;
  return f;
}

std::size_t TileRowStride(int32_t width) {
  return (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
}

void CopyTileIntoStrip(const uint8_t* tile, int32_t width, int32_t height, int32_t tx,
                       std::size_t stripWidth, uint8_t* strip) {
  const std::size_t stride = TileRowStride(width);
  for (int32_t y = 0; y < height; ++y) {
    // Tile rows come bottom row first; strip rows run top-down.
    const uint8_t* src = tile + static_cast<std::size_t>(height - 1 - y) * stride;
    uint8_t* dst = strip + (static_cast<std::size_t>(y) * stripWidth +
                            static_cast<std::size_t>(tx) * width) * 3;
    for (int32_t x = 0; x < width; ++x) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      src += 3;
      dst += 3;
    }
  }
}

// libpng reports errors by longjmp. Every function below that calls into
// libpng sets its own jump target and holds no object with a destructor, so
// the jump skips no clean-up.

TPNGRowWriter::TPNGRowWriter(std::FILE* out, uint32_t width, uint32_t height)
    : out_(out) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &OnError, &OnWarning);
  if (!png_) {
    failed_ = true;
    return;
  }
  info_ = png_create_info_struct(png_);
  if (!info_) {
    failed_ = true;
    return;
  }
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return;
  }
  png_init_io(png_, out_);
  png_set_IHDR(png_, info_, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fast settings: a factor-100 picture has 17 gigabytes of pixels.
  png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png_, 3);
  png_write_info(png_, info_);
}

TPNGRowWriter::~TPNGRowWriter() {
  if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
}

bool TPNGRowWriter::WriteRow(const uint8_t* rgb) {
  if (failed_) return false;
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return false;
  }
  png_write_row(png_, rgb);
  return true;
}

bool TPNGRowWriter::Finish() {
  if (failed_) return false;
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return false;
  }
  png_write_end(png_, nullptr);
  if (std::fflush(out_) != 0 || std::ferror(out_)) failed_ = true;
  return !failed_;
}

void TPNGRowWriter::OnError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void TPNGRowWriter::OnWarning(png_structp, png_const_charp) {}

TPNGStripImage::TPNGStripImage(int32_t width, int32_t height, int32_t scale)
    : width_(width), height_(height), scale_(scale),
      stripWidth_(static_cast<std::size_t>(width) * scale) {
  try {
    strip_.resize(stripWidth_ * 3 * static_cast<std::size_t>(height));
    ok_ = true;
  } catch (const std::bad_alloc&) {
    ok_ = false;
  }
}

void TPNGStripImage::CopyTile(const uint8_t* tile, int32_t tx) {
  if (!ok_ || tx < 0 || tx >= scale_) return;
  CopyTileIntoStrip(tile, width_, height_, tx, stripWidth_, strip_.data());
}

bool TPNGStripImage::WriteStrip(TPNGRowWriter& writer) const {
  if (!ok_) return false;
  for (int32_t y = 0; y < height_; ++y)
    if (!writer.WriteRow(strip_.data() + static_cast<std::size_t>(y) * stripWidth_ * 3))
      return false;
  return true;
}
