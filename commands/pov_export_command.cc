/*
 * Gathers Zoom, BackgroundColor and Opacity into one POV scene and hands its writing, with
 * Polygons, to the background writer.
 */
#include "commands/pov_export_command.h"

#include "commands/file_error_dialogs.h"
#include "formats/pov_export.h"
#include "scene/state.h"

void ExportPOV(const std::string& fileName) {
  const TPOVScene scene{Zoom, BackgroundColor, Opacity};
  WriteFileInBackgroundOrShowError(fileName, [&scene](std::FILE* out) {
    return WritePOVScene(out, scene, Polygons);
  });
}
