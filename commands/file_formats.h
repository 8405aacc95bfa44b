#pragma once
/// The one table of the file formats that "Laden" and "Speichern" know. The
/// open and save dialogs' type lists and the load and save dispatches are
/// all read from it, so a format is added in one place: its entry here (in
/// file_formats.cc), its codec in formats/ and its reader or writer beside
/// the others in commands/.

#include "commands/edit_line_setter.h"
#include "platform/dialogs.h"

#include <span>
#include <string>
#include <vector>

/// Reads FileName into the surface on show (expects it released) and
/// reports its own failures; sets the edit line through SetEditLine.
using TFileReader = void (*)(const std::string& fileName, const TEditLineSetter& setEditLine);
/// Writes the surface on show to FileName and reports its own failures.
using TFileWriter = void (*)(const std::string& fileName);

/// One file format: the extension that picks it, its caption in the dialogs'
/// type lists, and how it is read and written.
struct TFileFormat {
  /// Lower case, without the dot ("kvd"); the dialogs' pattern is "*." and it.
  const char* Extension;
  /// The type list's caption, ending in "(*.<Extension>)".
  const char* Caption;
  /// Null when "Laden" does not read the format.
  TFileReader Read;
  /// Null when "Speichern" does not write the format.
  TFileWriter Write;
};

/// Every format in the order the dialogs list them. The first, the surface
/// file, is read and written; it is also what every name picks whose
/// extension no other entry reads (or writes).
std::span<const TFileFormat> FileFormats();

/// The format that loads FileName: the readable entry of its extension (in
/// any case), otherwise the surface file.
const TFileFormat& LoadFormatFor(const std::string& fileName);
/// The format that saves FileName: the writable entry of its extension (in
/// any case), otherwise the surface file.
const TFileFormat& SaveFormatFor(const std::string& fileName);

/// The open dialog's type list: the readable formats, in table order.
std::vector<TFileFilter> OpenDialogFilters();
/// The save dialog's type list: the writable formats, in table order.
std::vector<TFileFilter> SaveDialogFilters();
