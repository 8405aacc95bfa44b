// Fuzzes the polygon text reader: it must never fail or hold a polygon with
// fewer than three vertices, and what it read must survive the writer and a
// second read unchanged in count and shape, without a single dialog.
#include "formats/polygon_text_file.h"
#include "fuzz_support.h"
#include "scene/state.h"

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
  TCountingDialogs dialogs;
  SetDialogs(&dialogs);
  ResetSceneState();
  const std::string& path = ScratchFile("txt");
  WriteScratch(path, data, size);
  LoadTXT(path, {});
  if (CurrentPolynomial != kUnknownPolynomial) std::abort();
  size_t lines = 1;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n' || data[i] == '\r';
  if (Polygons.size() > lines) std::abort();
  for (const TPolygon& p : Polygons) {
    if (p.Vertices.size() < 3) std::abort();
  }

  // Write what was read (no file replacement needed here) and read it again.
  std::string text;
  for (const TPolygon& p : Polygons) text += PolygonTextLine(p) + "\n";
  const TPolygonList first = std::move(Polygons);
  Polygons.clear();
  WriteScratch(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  dialogs.Errors = 0;
  LoadTXT(path, {});
  if (dialogs.Errors != 0 || Polygons.size() != first.size()) std::abort();
  for (size_t i = 0; i < first.size(); ++i) {
    if (Polygons[i].Vertices.size() != first[i].Vertices.size()) std::abort();
    if (Polygons[i].Alpha != 1.0) std::abort();
  }
  Polygons.clear();
  SetDialogs(nullptr);
  return 0;
}
