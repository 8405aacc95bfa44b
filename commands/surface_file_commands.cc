#include "commands/surface_file_commands.h"

#include "commands/file_error_dialogs.h"
#include "formats/read_file.h"
#include "formats/surface_file.h"
#include "scene/state.h"

#include <cstdio>
#include <exception>
#include <iterator>

void SaveSurfaceFile(const std::string& fileName) {
  WriteFileInBackgroundOrShowError(fileName, [](std::FILE* out) {
    const std::string bytes =
        EncodeSurfaceFile(CurrentPolynomial, MaxX, MaxY, MaxZ, ViewRotation, Polygons);
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  });
}

namespace {

/// The field that a decode stopped at, after the stage it reached.
const char* FieldAfter(TSurfaceFileStage stage) {
  static constexpr const char* kFields[] = {
      "Polynomtext",     "MaxX",    "MaxY", "MaxZ", "Drehung Zeile 1", "Drehung Zeile 2",
      "Drehung Zeile 3", "Polygone"};
  static_assert(std::size(kFields) == static_cast<size_t>(TSurfaceFileStage::Complete));
  return kFields[static_cast<size_t>(stage)];
}

}  // namespace

void LoadSurfaceFile(const std::string& fileName, const TEditLineSetter& setEditLine) {
  using S = TSurfaceFileStage;
  S stage = S::Nothing;
  TSurfaceFileData data;
  TFileFailure failure;
  try {
    TReadFile file(fileName);
    stage = DecodeSurfaceFile(file, data);
    failure = file.Failure();
  } catch (const std::exception& error) {
    // Memory for the announced counts could not be had: a read failure.
    stage = S::Nothing;
    data.Polygons.clear();
    failure = ExceptionFailure(fileName, error);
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
  if (!failure.Failed()) {
    // The file was read, but its bytes end or do not fit there.
    failure = ReasonFailure(fileName, std::string("Inhalt fehlt oder passt nicht ab dem Feld ") +
                                          FieldAfter(stage));
  }
  ShowReadError(fileName, failure);
  Polygons.clear();
}
