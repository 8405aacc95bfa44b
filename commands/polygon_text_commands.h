#pragma once
/// Saving and loading the polygon text file (".txt"): the save and load
/// commands' writer and reader of that format, with their dialogs.

#include "commands/edit_line_setter.h"

#include <string>

/// Text and edit line after a polygon text file was loaded.
inline constexpr const char* kUnknownPolynomial = " *** unbekannt ***";

/// Writes Polygons, one line each, to FileName (replacing it only when
/// written whole); a failure shows the write-error dialog. Changes no state.
void ExportTXT(const std::string& fileName);

/// Sets CurrentPolynomial and the edit line to " *** unbekannt ***" and
/// resets the view rotation, then decodes FileName (DecodePolygonText),
/// shows its value problems in order, each in an error dialog, and puts its
/// polygons into Polygons (expected empty). A read error (also one from too
/// many value problems) shows the read-error dialog after them and leaves
/// Polygons empty.
void LoadTXT(const std::string& fileName, const TEditLineSetter& setEditLine);
