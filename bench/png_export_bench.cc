// The encoding half of the PNG export on tiles like those the drawing window
// reads back (large flat-shaded areas on the background): the old path
// (tiles copied into an RGB strip and written at zlib level 3 on the
// rendering thread) beside the new one (a helper thread turns strips into
// rows and writes them with the run-length strategy), and the new encoder at
// other zlib settings for comparison. The figure that counts is the time the
// rendering thread is kept: for the new path only the hand-over, while the
// helper's compression overlaps the drawing of the next strip. Each case
// also reports the file size.
#include "formats/png_export.h"
#include "tests/oracles/frozen_png_strip.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 900, kHeight = 650;

/// A read-back tile: the grey background with a few flat-shaded triangles,
/// different for every Seed.
std::vector<uint8_t> ShadedTile(unsigned seed) {
  const std::size_t stride = TileRowStride(kWidth);
  std::vector<uint8_t> tile(stride * kHeight, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) std::memset(tile.data() + y * stride + x * 3, 204, 3);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> px(-200, kWidth + 200), py(-200, kHeight + 200);
  std::uniform_int_distribution<int> shade(60, 255);
  for (int t = 0; t < 12; ++t) {
    const double ax = px(rng), ay = py(rng), bx = px(rng), by = py(rng), cx = px(rng), cy = py(rng);
    const uint8_t s = static_cast<uint8_t>(shade(rng));
    const uint8_t bgr[3] = {s, static_cast<uint8_t>(s * 5 / 6), static_cast<uint8_t>(s * 3 / 5)};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const double d1 = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        const double d2 = (cx - bx) * (y - by) - (cy - by) * (x - bx);
        const double d3 = (ax - cx) * (y - cy) - (ay - cy) * (x - cx);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0))
          std::memcpy(tile.data() + y * stride + x * 3, bgr, 3);
      }
  }
  return tile;
}

/// Eight different tiles, reused across the picture.
const std::vector<std::vector<uint8_t>>& Tiles() {
  static const std::vector<std::vector<uint8_t>> tiles = [] {
    std::vector<std::vector<uint8_t>> t;
    for (unsigned k = 0; k < 8; ++k) t.push_back(ShadedTile(k));
    return t;
  }();
  return tiles;
}

/// The size of what was written to Out, and Out closed.
long CloseAndMeasure(std::FILE* out) {
  std::fflush(out);
  const long size = std::ftell(out);
  std::fclose(out);
  return size;
}

void OldPath(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  long bytes = 0;
  for (auto _ : state) {
    std::FILE* out = std::tmpfile();
    {
      TPNGRowWriter writer(out, kWidth * s, kHeight * s, kFrozenPNGCompression);
      TFrozenPNGStripImage strip(kWidth, kHeight, s);
      for (int ty = s - 1; ty >= 0; --ty) {
        for (int tx = 0; tx < s; ++tx) strip.CopyTile(Tiles()[(tx + ty) % 8].data(), tx);
        strip.WriteStrip(writer);
      }
      writer.Finish();
    }
    bytes = CloseAndMeasure(out);
  }
  state.counters["file_MB"] = bytes / 1e6;
  state.counters["caller_ms"] = 0;  // all of it on the caller
}

/// The new encoder with Compression; "caller_ms" is the time the caller
/// spent handing strips on (filling them stands for the read-back).
void Encoder(benchmark::State& state, TPNGCompression compression) {
  const int s = static_cast<int>(state.range(0));
  const std::size_t tileBytes = TileRowStride(kWidth) * kHeight;
  long bytes = 0;
  double callerSeconds = 0;
  for (auto _ : state) {
    std::FILE* out = std::tmpfile();
    {
      TPNGStripEncoder encoder(out, kWidth, kHeight, s, compression);
      for (int ty = s - 1; ty >= 0; --ty) {
        uint8_t* strip = nullptr;
        while (!strip && encoder.Ok()) strip = encoder.FreeStrip(std::chrono::milliseconds(20));
        if (!strip) break;
        const auto start = std::chrono::steady_clock::now();
        for (int tx = 0; tx < s; ++tx)
          std::memcpy(strip + tx * tileBytes, Tiles()[(tx + ty) % 8].data(), tileBytes);
        callerSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        encoder.Submit();
      }
      std::optional<bool> done;
      while (!done) done = encoder.Finish(std::chrono::milliseconds(20));
    }
    bytes = CloseAndMeasure(out);
  }
  state.counters["file_MB"] = bytes / 1e6;
  state.counters["caller_ms"] = 1e3 * callerSeconds / state.iterations();
}

void NewPath(benchmark::State& state) { Encoder(state, kPNGExportCompression); }
void NewEncoderLevel1(benchmark::State& state) {
  Encoder(state, {1, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB});
}
void NewEncoderLevel3(benchmark::State& state) {
  Encoder(state, {3, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB});
}
void NewEncoderRLEUp(benchmark::State& state) { Encoder(state, {1, Z_RLE, PNG_FILTER_UP}); }

}  // namespace

// Factor 4: 3600 x 2600 pixels, 28 MB of pixels.
BENCHMARK(OldPath)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NewPath)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NewEncoderLevel1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NewEncoderLevel3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NewEncoderRLEUp)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
