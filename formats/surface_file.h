#pragma once
/// The program's own surface file (".kvd" and every extension not otherwise
/// known): polynomial text, drawing box, view rotation and every polygon,
/// as little-endian int32 and IEEE doubles without header or gaps.

#include "formats/read_file.h"
#include "geometry/types.h"

#include <cstdint>
#include <string>
#include <string_view>

/// What one surface file holds.
struct TSurfaceFileData {
  std::string Text;
  int32_t MaxX = 0, MaxY = 0, MaxZ = 0;
  TVertex Rotation[3];
  TPolygonList Polygons;
};

/// How far a decode got: the field a stage names and every field before it
/// were read whole (the text, then MaxX, MaxY, MaxZ, then rows 1, 2 and 3
/// of the view rotation, then every polygon).
enum class TSurfaceFileStage {
  Nothing,
  Text,
  MaxX,
  MaxY,
  MaxZ,
  RotationRow1,
  RotationRow2,
  RotationRow3,
  Complete
};

/// Bytes of the polygon record with K vertices (60 + 24 K).
inline constexpr int64_t SurfaceRecordSize(int64_t k) { return 60 + 24 * k; }

/// The file's bytes for the given contents.
std::string EncodeSurfaceFile(const std::string& text, int32_t maxX, int32_t maxY, int32_t maxZ,
                              const TVertex (&rotation)[3], const TPolygonList& polygons);
/// The file's bytes for Data.
std::string EncodeSurfaceFile(const TSurfaceFileData& data);

/// Reads Bytes into Out field by field. Stops at the first field that does
/// not fit (a negative text length or polygon count, a vertex count below
/// 3, fewer bytes than a field needs); every count is held against the
/// bytes left before anything is reserved for it. Bytes after the last
/// record are ignored. Out.Polygons is empty unless Complete is returned.
TSurfaceFileStage DecodeSurfaceFile(std::string_view bytes, TSurfaceFileData& out);

/// The same for a file opened for reading, streamed: only the fields that
/// the counts announce are read, each count held against the bytes the file
/// has left first. A file that is not open decodes to Nothing.
TSurfaceFileStage DecodeSurfaceFile(TReadFile& file, TSurfaceFileData& out);
