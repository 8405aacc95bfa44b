#pragma once
/// The headless half of the PNG export: the tile geometry of the enlarged
/// picture, the copy of read-back tiles into image rows, a PNG writer that
/// takes the image one row at a time and the encoder that runs it on a
/// helper thread, so that only two strips of tiles are ever held in memory.

#include "platform/worker_thread.h"

#include <png.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

/// The rectangle of one tile on the near plane (z = -1) of the view frustum.
struct TFrustumBounds {
  double Left = 0, Right = 0, Bottom = 0, Top = 0;
};

/// The near-plane rectangle of tile (tx, ty) when the view of a Width x Height
/// window is cut into Scale x Scale tiles; ty counts tile rows from the
/// bottom of the view, tx tile columns from the left.
TFrustumBounds PNGTileFrustum(int32_t width, int32_t height, int32_t scale, int32_t tx, int32_t ty);

/// Bytes per row of a tile read back with pack alignment 4: 3 x Width rounded
/// up to a multiple of 4.
std::size_t TileRowStride(int32_t width);

/// Copies a read-back tile (Height rows of TileRowStride(Width) bytes, bottom
/// row first, pixels as blue, green, red) into columns tx x Width to
/// (tx + 1) x Width of a strip of Height top-down RGB rows, each
/// stripWidth pixels wide.
void CopyTileIntoStrip(const uint8_t* tile, int32_t width, int32_t height, int32_t tx,
                       std::size_t stripWidth, uint8_t* strip);

/// How the PNG writer compresses: the zlib level and strategy and the row
/// filter of every row.
struct TPNGCompression {
  int Level;
  int Strategy;
  int Filter;
};

/// The export's settings: rendered pictures are large areas of one colour,
/// which the Sub filter turns into runs of zeros; zlib's run-length strategy
/// compresses those at the speed of level 1 and smaller (measured by
/// bench/png_export_bench, figures in bench/README.md).
constexpr TPNGCompression kPNGExportCompression{1, Z_RLE, PNG_FILTER_SUB};

/// Writes an RGB image of 8 bits per channel as PNG to an open file, row by
/// row from the top. Any failure (of libpng or of the file) makes every
/// later call return false; the file then holds no complete image.
class TPNGRowWriter {
public:
  /// Writes the PNG header for a Width x Height image.
  TPNGRowWriter(std::FILE* out, uint32_t width, uint32_t height, TPNGCompression compression);
  ~TPNGRowWriter();
  TPNGRowWriter(const TPNGRowWriter&) = delete;
  TPNGRowWriter& operator=(const TPNGRowWriter&) = delete;

  /// True while nothing has failed.
  bool Ok() const { return !failed_; }
  /// Writes the next row of Width x 3 bytes (red, green, blue per pixel).
  bool WriteRow(const uint8_t* rgb);
  /// Ends the image after its last row and flushes the file.
  bool Finish();

private:
  static void OnError(png_structp png, png_const_charp message);
  static void OnWarning(png_structp png, png_const_charp message);

  std::FILE* out_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool failed_ = false;
};

/// Bytes of one strip of read-back tiles as the export holds it: Scale tiles
/// side by side in memory, tile tx from byte tx x TileRowStride(Width) x
/// Height on, each as glReadPixels left it.
std::size_t RawStripBytes(int32_t width, int32_t height, int32_t scale);

/// Row y (0 = top) of a strip of read-back tiles (see RawStripBytes) as one
/// top-down RGB image row of Width x Scale pixels.
void CopyStripRow(const uint8_t* rawStrip, int32_t width, int32_t height, int32_t scale, int32_t y,
                  uint8_t* row);

/// Encodes the enlarged picture on a helper thread while the caller renders:
/// the caller fills strips of read-back tiles (the top strip first) and
/// hands each on; the helper turns them into rows and writes the PNG, so
/// drawing and compressing overlap. Two strip buffers when memory allows,
/// else one. One encoder writes the strips in the order they were handed
/// on, so the bytes never depend on timing. Every wait is bounded, so the
/// caller can keep its windows answering in between.
class TPNGStripEncoder {
public:
  /// Writes the PNG header for the (Width x Scale) x (Height x Scale)
  /// picture and starts the helper; Ok() is false when that, the first
  /// buffer or the helper's start failed.
  TPNGStripEncoder(std::FILE* out, int32_t width, int32_t height, int32_t scale,
                   TPNGCompression compression = kPNGExportCompression);
  /// Stops the helper (after the row it writes) and waits for it.
  ~TPNGStripEncoder();
  TPNGStripEncoder(const TPNGStripEncoder&) = delete;
  TPNGStripEncoder& operator=(const TPNGStripEncoder&) = delete;

  /// True while nothing has failed.
  bool Ok() const;
  /// A buffer of RawStripBytes to fill with the next strip, or null when
  /// none came free within Wait (the helper still encodes) or after a
  /// failure. The buffer belongs to the caller until Submit.
  uint8_t* FreeStrip(std::chrono::milliseconds wait);
  /// Hands the buffer last given by FreeStrip on to the helper.
  void Submit();
  /// After the last strip: true once every row is written and the image is
  /// ended, false on a failure, nothing while the helper still works
  /// (waited for at most Wait).
  std::optional<bool> Finish(std::chrono::milliseconds wait);

private:
  /// The helper: encodes the handed-on strips in order until told to stop.
  void Encode();

  int32_t width_, height_, scale_;
  TPNGRowWriter writer_;
  std::vector<std::vector<uint8_t>> buffers_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::size_t> free_, filled_;
  std::size_t taken_ = 0;
  bool finishing_ = false, done_ = false, failed_ = false;
  /// Set by the destructor; the helper also reads it between rows.
  std::atomic<bool> stop_{false};
  TJoinableThread helper_;
};
