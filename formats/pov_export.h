#pragma once
/// The POV-Ray scene export: camera and light where the viewer of the
/// drawing window stands, the background colour, and every entry of
/// Polygons as one polygon of a union, in list order.

#include <cstdio>
#include <string>

/// Writes the scene of Zoom, BackgroundColor, Opacity and Polygons to Out
/// (an open file, e.g. TAtomicFile::Stream()), line by line, and stops at
/// the first line that cannot be written. Returns true when every line was
/// handed to the stream; the caller checks the stream (buffered errors),
/// puts the file in place and reports a failure. Changes no program state;
/// to be called only while Idle is true.
bool WritePOVScene(std::FILE* out);

/// Writes the scene to FileName, replacing the file only when it was written
/// whole; any failure shows the write-error dialog. Changes no state.
void ExportPOV(const std::string& fileName);
