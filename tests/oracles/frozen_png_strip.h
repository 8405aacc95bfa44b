#pragma once
/// The PNG export's encoding as it was before the helper thread: each
/// read-back tile is copied into an RGB strip on the rendering thread, and
/// the strip is written row by row at zlib level 3 with the Sub filter.
/// Kept so that the benchmark can set the old path beside the new one and
/// the equality test can check that the pixels stay the same.

#include "formats/png_export.h"

#include <cstdint>
#include <vector>

/// The old settings: zlib level 3, default strategy, Sub filter.
constexpr TPNGCompression kFrozenPNGCompression{3, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB};

/// The enlarged picture as strips of tiles: strip k (from the top) holds
/// tile row Scale - 1 - k, that is Scale tiles of Width x Height pixels side
/// by side. Fill a strip with CopyTile, hand it on with WriteStrip.
class TFrozenPNGStripImage {
public:
  /// Allocates one strip; Ok() is false when that fails.
  TFrozenPNGStripImage(int32_t width, int32_t height, int32_t scale);

  /// True when the strip buffer could be allocated.
  bool Ok() const { return ok_; }
  /// Puts a read-back tile into column tx of the current strip.
  void CopyTile(const uint8_t* tile, int32_t tx);
  /// Writes the current strip's rows, top first.
  bool WriteStrip(TPNGRowWriter& writer) const;

private:
  int32_t width_, height_, scale_;
  std::size_t stripWidth_;
  std::vector<uint8_t> strip_;
  bool ok_ = false;
};
