#pragma once
/// The headless half of the PNG export: the tile geometry of the enlarged
/// picture, the copy of read-back tiles into image rows and a PNG writer that
/// takes the image one row at a time, so that only one strip of tiles is ever
/// held in memory.

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

/// The rectangle of one tile on the near plane (z = -1) of the view frustum.
struct TFrustumBounds {
  double Left = 0, Right = 0, Bottom = 0, Top = 0;
};

/// The near-plane rectangle of tile (tx, ty) when the view of a Width x Height
/// window is cut into Scale x Scale tiles; ty counts tile rows from the
/// bottom of the view, tx tile columns from the left.
TFrustumBounds PNGTileFrustum(int32_t width, int32_t height, int32_t scale, int32_t tx,
                              int32_t ty);

/// Bytes per row of a tile read back with pack alignment 4: 3 x Width rounded
/// up to a multiple of 4.
std::size_t TileRowStride(int32_t width);

/// Copies a read-back tile (Height rows of TileRowStride(Width) bytes, bottom
/// row first, pixels as blue, green, red) into columns tx x Width to
/// (tx + 1) x Width of a strip of Height top-down RGB rows, each
/// stripWidth pixels wide.
void CopyTileIntoStrip(const uint8_t* tile, int32_t width, int32_t height, int32_t tx,
                       std::size_t stripWidth, uint8_t* strip);

/// Writes an RGB image of 8 bits per channel as PNG to an open file, row by
/// row from the top. Any failure (of libpng or of the file) makes every
/// later call return false; the file then holds no complete image.
class TPNGRowWriter {
public:
  /// Writes the PNG header for a Width x Height image.
  TPNGRowWriter(std::FILE* out, uint32_t width, uint32_t height);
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

/// The enlarged picture as strips of tiles: strip k (from the top) holds
/// tile row Scale - 1 - k, that is Scale tiles of Width x Height pixels side
/// by side. Fill a strip with CopyTile, hand it on with WriteStrip.
class TPNGStripImage {
public:
  /// Allocates one strip; Ok() is false when that fails.
  TPNGStripImage(int32_t width, int32_t height, int32_t scale);

  /// True when the strip buffer could be allocated.
  bool Ok() const { return ok_; }
  /// Puts a read-back tile into column tx of the current strip.
  void CopyTile(const uint8_t* tile, int32_t tx);
  /// Writes the current strip's rows, top first, and clears nothing: every
  /// pixel of the next strip is overwritten by its tiles.
  bool WriteStrip(TPNGRowWriter& writer) const;

private:
  int32_t width_, height_, scale_;
  std::size_t stripWidth_;
  std::vector<uint8_t> strip_;
  bool ok_ = false;
};
