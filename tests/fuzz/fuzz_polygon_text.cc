// Fuzzes the polygon text reader: it must never fail, list more problems
// than its cap or hold a polygon with fewer than three vertices, a read
// error leaves no polygons, and what it read must survive the writer and a
// second read unchanged in count and shape, without a single problem.
#include "formats/polygon_text_file.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdlib>

namespace {

/// Normalised lines keep only the reader's characters.
void CheckNormalize(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  NormalizeLine(line);
  for (char c : line) {
    if (std::string_view("+-.0123456789;<>").find(c) == std::string_view::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckNormalize(data, size);
  const std::string& path = ScratchFile("txt");
  WriteScratch(path, data, size);
  // A small budget: counts far past their groups are honoured up to it, and
  // each input stays quick.
  constexpr int64_t kBudgetBase = int64_t{1} << 20;
  const TPolygonTextFileData first = DecodePolygonText(path, {}, kBudgetBase);
  if (first.Problems.size() > kMaxValueProblems) std::abort();
  if (first.ReadError && !first.Polygons.empty()) std::abort();
  size_t lines = 1;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n' || data[i] == '\r';
  if (first.Polygons.size() > lines) std::abort();
  for (const TPolygon& p : first.Polygons) {
    if (p.Vertices.size() < 3) std::abort();
  }

  // Write what was read and read it again.
  std::string text;
  for (const TPolygon& p : first.Polygons) text += PolygonTextLine(p) + "\n";
  WriteScratch(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const TPolygonTextFileData second = DecodePolygonText(path, {}, kBudgetBase);
  if (second.ReadError || !second.Problems.empty()) std::abort();
  if (second.Polygons.size() != first.Polygons.size()) std::abort();
  for (size_t i = 0; i < first.Polygons.size(); ++i) {
    if (second.Polygons[i].Vertices.size() != first.Polygons[i].Vertices.size()) std::abort();
    if (second.Polygons[i].Alpha != 1.0) std::abort();
  }
  return 0;
}
