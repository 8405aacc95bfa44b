#pragma once
/// The POV-Ray scene export of the surface on show.

#include <string>

/// Writes the scene of Zoom, BackgroundColor, Opacity and Polygons to
/// FileName, replacing the file only when it was written whole; any failure
/// shows the write-error dialog. Changes no state; to be called only while
/// Idle is true.
void ExportPOV(const std::string& fileName);
