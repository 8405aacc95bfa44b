#include "commands/file_formats.h"

#include "commands/polygon_text_commands.h"
#include "commands/pov_export_command.h"
#include "commands/surface_file_commands.h"
#include "commands/view_exports.h"
#include "formats/file_extension.h"

namespace {

/// The formats, in the order of the dialogs' type lists.
constexpr TFileFormat kFileFormats[] = {
    {"kvd", "Tropische Hyperflächen (*.kvd)", LoadSurfaceFile, SaveSurfaceFile},
    {"txt", "Text-Dateien (*.txt)", LoadTXT, ExportTXT},
    {"png", "Portable Network Graphics (*.png)", nullptr, ExportPNGOfView},
    {"pov", "POV-Ray Szenen (*.pov)", nullptr, ExportPOV},
    {"svg", "Skalierbare Vektorgrafiken (*.svg)", nullptr, ExportSVGOfView},
};

/// True when every extension is lower-case letters only. That keeps a name
/// with "\" or ":" after its last dot on the surface file, just as if those
/// characters separated folders. (That every entry is read or written, and
/// so offered by a dialog and picked by its name, the unit test checks: a
/// function's address is no constant under the sanitizers.)
constexpr bool EveryExtensionIsLetters() {
  for (const TFileFormat& format : kFileFormats) {
    if (format.Extension[0] == '\0') return false;
    for (const char* c = format.Extension; *c != '\0'; ++c) {
      if (*c < 'a' || *c > 'z') return false;
    }
  }
  return true;
}
static_assert(EveryExtensionIsLetters(), "an extension that is not lower-case letters");

/// True when Format is read (Reading) or written (otherwise).
bool Handles(const TFileFormat& format, bool reading) {
  return reading ? format.Read != nullptr : format.Write != nullptr;
}

/// The entry that FileName's extension picks among those that are read
/// (Reading) or written; the surface file when there is none.
const TFileFormat& FormatFor(const std::string& fileName, bool reading) {
  const std::string extension = UpperCaseAscii(FileExtension(fileName));
  for (const TFileFormat& format : kFileFormats) {
    if (Handles(format, reading) &&
        extension == UpperCaseAscii(std::string(".") + format.Extension)) {
      return format;
    }
  }
  return kFileFormats[0];
}

/// The type list of the formats that are read (Reading) or written.
std::vector<TFileFilter> FiltersFor(bool reading) {
  std::vector<TFileFilter> filters;
  for (const TFileFormat& format : kFileFormats) {
    if (Handles(format, reading)) {
      filters.push_back({format.Caption, {std::string("*.") + format.Extension}});
    }
  }
  return filters;
}

}  // namespace

std::span<const TFileFormat> FileFormats() { return kFileFormats; }

const TFileFormat& LoadFormatFor(const std::string& fileName) { return FormatFor(fileName, true); }

const TFileFormat& SaveFormatFor(const std::string& fileName) { return FormatFor(fileName, false); }

std::vector<TFileFilter> OpenDialogFilters() { return FiltersFor(true); }

std::vector<TFileFilter> SaveDialogFilters() { return FiltersFor(false); }
