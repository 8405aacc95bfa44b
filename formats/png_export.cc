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

namespace {

/// One row of a read-back tile (3 bytes a pixel, blue, green, red) as Width
/// RGB pixels.
void CopyTileRow(const uint8_t* src, int32_t width, uint8_t* dst) {
  for (int32_t x = 0; x < width; ++x) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    src += 3;
    dst += 3;
  }
}

}  // namespace

void CopyTileIntoStrip(const uint8_t* tile, int32_t width, int32_t height, int32_t tx,
                       std::size_t stripWidth, uint8_t* strip) {
  const std::size_t stride = TileRowStride(width);
  for (int32_t y = 0; y < height; ++y) {
    // Tile rows come bottom row first; strip rows run top-down.
    CopyTileRow(tile + static_cast<std::size_t>(height - 1 - y) * stride, width,
                strip + (static_cast<std::size_t>(y) * stripWidth +
                         static_cast<std::size_t>(tx) * width) *
                            3);
  }
}

std::size_t RawStripBytes(int32_t width, int32_t height, int32_t scale) {
  return TileRowStride(width) * static_cast<std::size_t>(height) * scale;
}

void CopyStripRow(const uint8_t* rawStrip, int32_t width, int32_t height, int32_t scale, int32_t y,
                  uint8_t* row) {
  const std::size_t stride = TileRowStride(width);
  const std::size_t tileBytes = stride * static_cast<std::size_t>(height);
  // Tile rows come bottom row first; image rows run top-down.
  const std::size_t offset = static_cast<std::size_t>(height - 1 - y) * stride;
  for (int32_t tx = 0; tx < scale; ++tx)
    CopyTileRow(rawStrip + tx * tileBytes + offset, width,
                row + static_cast<std::size_t>(tx) * width * 3);
}

// libpng reports errors by longjmp. Every function below that calls into
// libpng sets its own jump target and holds no object with a destructor, so
// the jump skips no clean-up.

TPNGRowWriter::TPNGRowWriter(std::FILE* out, uint32_t width, uint32_t height,
                             TPNGCompression compression)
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
  png_set_filter(png_, PNG_FILTER_TYPE_BASE, compression.Filter);
  png_set_compression_level(png_, compression.Level);
  png_set_compression_strategy(png_, compression.Strategy);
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

void TPNGRowWriter::OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void TPNGRowWriter::OnWarning(png_structp, png_const_charp) {}

TPNGStripEncoder::TPNGStripEncoder(std::FILE* out, int32_t width, int32_t height, int32_t scale,
                                   TPNGCompression compression)
    : width_(width),
      height_(height),
      scale_(scale),
      writer_(out, static_cast<uint32_t>(width) * scale, static_cast<uint32_t>(height) * scale,
              compression) {
  if (!writer_.Ok()) {
    failed_ = true;
    return;
  }
  // Two strips let the caller render one while the helper encodes the
  // other; one is enough to work at all.
  const std::size_t bytes = RawStripBytes(width, height, scale);
  for (int i = 0; i < 2; ++i) {
    try {
      buffers_.emplace_back(bytes);
      free_.push_back(buffers_.size() - 1);
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  if (buffers_.empty()) {
    failed_ = true;
    return;
  }
  // No thread: the export fails (the helper must run beside the caller,
  // which renders the strips it waits for).
  try {
    helper_ = StartJoinableThread(kDefaultStack, [this] { Encode(); });
  } catch (const std::bad_alloc&) {
    failed_ = true;  // no memory to hand the helper its work
  }
  if (!helper_.Joinable()) failed_ = true;
}

TPNGStripEncoder::~TPNGStripEncoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  helper_.Join();
}

bool TPNGStripEncoder::Ok() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}

uint8_t* TPNGStripEncoder::FreeStrip(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, wait, [this] { return failed_ || !free_.empty(); });
  if (failed_ || free_.empty()) return nullptr;
  taken_ = free_.front();
  free_.pop_front();
  return buffers_[taken_].data();
}

void TPNGStripEncoder::Submit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    filled_.push_back(taken_);
  }
  changed_.notify_all();
}

std::optional<bool> TPNGStripEncoder::Finish(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!finishing_) {
    finishing_ = true;
    changed_.notify_all();
  }
  changed_.wait_for(lock, wait, [this] { return failed_ || done_; });
  if (failed_) return false;
  if (done_) return true;
  return std::nullopt;
}

void TPNGStripEncoder::Encode() {
  std::vector<uint8_t> row;
  try {
    row.resize(static_cast<std::size_t>(width_) * scale_ * 3);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    changed_.notify_all();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stop_ || !filled_.empty() || finishing_; });
    if (stop_ || failed_) break;
    if (filled_.empty()) {  // finishing, and every strip is written
      const bool ok = writer_.Finish();
      (ok ? done_ : failed_) = true;
      break;
    }
    const std::size_t index = filled_.front();
    filled_.pop_front();
    // The strip is the helper's alone now: write its rows unlocked.
    lock.unlock();
    bool ok = true;
    for (int32_t y = 0; ok && y < height_ && !stop_.load(std::memory_order_relaxed); ++y) {
      CopyStripRow(buffers_[index].data(), width_, height_, scale_, y, row.data());
      ok = writer_.WriteRow(row.data());
    }
    lock.lock();
    free_.push_back(index);
    if (!ok) failed_ = true;
    changed_.notify_all();
  }
  changed_.notify_all();
}
