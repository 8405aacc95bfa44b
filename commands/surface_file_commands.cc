#include "commands/surface_file_commands.h"

#include "commands/file_error_dialogs.h"
#include "formats/read_file.h"
#include "formats/surface_file.h"
#include "scene/state.h"

#include <cstdio>
#include <exception>

void SaveSurfaceFile(const std::string& fileName) {
  WriteFileOrShowError(fileName, [](std::FILE* out) {
    const std::string bytes =
        EncodeSurfaceFile(CurrentPolynomial, MaxX, MaxY, MaxZ, ViewRotation, Polygons);
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  });
}

void LoadSurfaceFile(const std::string& fileName, const TEditLineSetter& setEditLine) {
  using S = TSurfaceFileStage;
  S stage = S::Nothing;
  TSurfaceFileData data;
  try {
    TReadFile file(fileName);
    stage = DecodeSurfaceFile(file, data);
  } catch (const std::exception&) {
    // Memory for the announced counts could not be had: a read failure.
    stage = S::Nothing;
    data.Polygons.clear();
  }
  // Each field takes effect once it was read whole, also before a failure.
  if (stage >= S::Text) {
    CurrentPolynomial = data.Text;
    if (setEditLine) setEditLine(CurrentPolynomial);
  }
  if (stage >= S::MaxX) MaxX = data.MaxX;
  if (stage >= S::MaxY) MaxY = data.MaxY;
  if (stage >= S::MaxZ) MaxZ = data.MaxZ;
  if (stage >= S::RotationRow1) ViewRotation[0] = data.Rotation[0];
  if (stage >= S::RotationRow2) ViewRotation[1] = data.Rotation[1];
  if (stage >= S::RotationRow3) ViewRotation[2] = data.Rotation[2];
  if (stage == S::Complete) {
    Polygons = std::move(data.Polygons);
    return;
  }
  ShowReadError(fileName);
  Polygons.clear();
}
