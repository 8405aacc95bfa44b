// Fuzzes the surface file reader: every input either ends in the read error
// with no polygons, or decodes to contents whose encoding is exactly the
// input's start (the reader takes nothing else than what it reads).
#include "formats/surface_file.h"
#include "fuzz_support.h"
#include "scene/state.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TSurfaceFileData decoded;
  const TSurfaceFileStage stage = DecodeSurfaceFile(bytes, decoded);
  if (stage != TSurfaceFileStage::Complete) {
    if (!decoded.Polygons.empty()) std::abort();
  } else {
    const std::string encoded = EncodeSurfaceFile(decoded);
    if (encoded.size() > size || std::memcmp(encoded.data(), data, encoded.size()) != 0) {
      std::abort();
    }
    for (const TPolygon& p : decoded.Polygons) {
      if (p.Vertices.size() < 3) std::abort();
    }
  }

  // The same input through the file reader.
  TCountingDialogs dialogs;
  SetDialogs(&dialogs);
  ResetSceneState();
  const std::string& path = ScratchFile("kvd");
  WriteScratch(path, data, size);
  size_t edits = 0;
  LoadSurfaceFile(path, [&](const std::string&) { ++edits; });
  const bool complete = stage == TSurfaceFileStage::Complete;
  if (dialogs.Errors != (complete ? 0u : 1u)) std::abort();
  if (Polygons.size() != (complete ? decoded.Polygons.size() : 0u)) std::abort();
  if (edits != (stage >= TSurfaceFileStage::Text ? 1u : 0u)) std::abort();
  Polygons.clear();
  SetDialogs(nullptr);
  return 0;
}
