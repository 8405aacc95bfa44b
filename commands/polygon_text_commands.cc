/*
 * Connects the polygon text format to the save and load commands: Polygons is written in the
 * background, and a loaded file's polygons are moved into Polygons, with the dialogs for problems.
 */
#include "commands/polygon_text_commands.h"

#include "commands/file_error_dialogs.h"
#include "formats/polygon_text_file.h"
#include "platform/dialogs.h"
#include "scene/state.h"

#include <utility>

void ExportTXT(const std::string& fileName) {
  WriteFileInBackgroundOrShowError(fileName,
                                   [](std::FILE* out) { return WritePolygonText(out, Polygons); });
}

void LoadTXT(const std::string& fileName, const TEditLineSetter& setEditLine) {
  CurrentPolynomial = kUnknownPolynomial;
  if (setEditLine) setEditLine(CurrentPolynomial);
  ResetRotation();
  TPolygonTextFileData data = DecodePolygonText(fileName);
  for (const std::string& text : data.Problems) Dialogs().ShowError(text);
  // The value problems have already been shown, so the read-error dialog comes after them;
  // Polygons is then emptied.
  if (data.ReadError) {
    ShowReadError(fileName, data.Failure);
    Polygons.clear();
    return;
  }
  Polygons = std::move(data.Polygons);
}
