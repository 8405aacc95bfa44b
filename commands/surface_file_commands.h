#pragma once
/// Saving and loading the program's own surface file (".kvd" and every
/// extension not otherwise known): the save and load commands' writer and
/// reader of that format, with their dialogs.

#include "commands/edit_line_setter.h"

#include <string>

/// Writes CurrentPolynomial, MaxX/MaxY/MaxZ, ViewRotation and Polygons to
/// FileName (replacing it only when written whole). A failure shows the
/// write-error dialog; the old file then stays. Changes no state.
void SaveSurfaceFile(const std::string& fileName);

/// Reads FileName (expects Polygons empty and no tree), streamed: only the
/// fields that the counts announce are read, each count held against the
/// file's size first; a name that is no regular file is not read. Sets
/// CurrentPolynomial with the edit line, the drawing box, ViewRotation and
/// Polygons, each as soon as read. A failure shows the read-error dialog and
/// leaves Polygons empty; fields read before it keep their new values.
void LoadSurfaceFile(const std::string& fileName, const TEditLineSetter& setEditLine);
