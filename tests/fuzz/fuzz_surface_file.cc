// Fuzzes the surface file reader: every input either stops short of the end
// with no polygons, or decodes to contents whose encoding is exactly the
// input's start (the reader takes nothing else than what it reads); the
// streamed file reader gets as far as the reader of the bytes.
#include "formats/read_file.h"
#include "formats/surface_file.h"
#include "tests/fuzz/fuzz_support.h"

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

  // The same input through the streamed file reader.
  const std::string& path = ScratchFile("kvd");
  WriteScratch(path, data, size);
  TReadFile file(path);
  TSurfaceFileData streamed;
  if (DecodeSurfaceFile(file, streamed) != stage) std::abort();
  if (streamed.Polygons.size() != decoded.Polygons.size()) std::abort();
  if (stage >= TSurfaceFileStage::Text && streamed.Text != decoded.Text) std::abort();
  return 0;
}
