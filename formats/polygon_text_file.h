#pragma once
/// The polygon text file (".txt"): one line per polygon with its vertex
/// count, its vertices in angle brackets and its colour. The writer is
/// exact; the reader is forgiving and reports the values it cannot read.

#include "formats/edit_line_setter.h"
#include "formats/read_file.h"
#include "scene/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Text and edit line after a polygon text file was loaded.
inline constexpr const char* kUnknownPolynomial = " *** unbekannt ***";

/// At most this many characters of a line are quoted in a value dialog.
inline constexpr std::size_t kDialogLineCharacters = 200;

/// One line of the writer, without its line feed: "n; <X; Y; Z>; ...; R; G; B".
std::string PolygonTextLine(const TPolygon& polygon);

/// Keeps only "+-.0123456789;<>" (every "," first becoming ";") and then
/// deletes one ";" at the end.
void NormalizeLine(std::string& line);

/// An optional sign, digits, optionally "." and digits, at least one digit,
/// nothing else: its value. Nothing for any other text.
std::optional<double> ParseNumberText(const std::string& text);
/// A number text without "." in the signed 32-bit range: its value.
std::optional<int32_t> ParseCountText(const std::string& text);

/// The value dialog's text: which value of which normalised line could not
/// be read (Piece names the value). The line is quoted with at most its
/// first 200 characters, followed by "…" when it is longer.
std::string ValueDialogText(const std::string& fileName, const char* piece,
                            const std::string& line);

/// The count before the first ";" of a normalised line; otherwise the count
/// dialog and 0.
int32_t ReadVertexCount(const std::string& line, const std::string& fileName);
/// Coordinate K (1 = X, 2 = Y, 3 = Z) of vertex J (from 1); otherwise the
/// coordinate dialog and 0.0.
double ReadVertexCoordinate(const std::string& line, int32_t j, int k,
                            const std::string& fileName);
/// Number of ";" after the last ">" (without ">": after the first character).
int32_t CountColorValues(const std::string& line);
/// Colour field K (1 = R, 2 = G, 3 = B, 4 = Alpha) of M: 1.0 when K > M;
/// otherwise its value, or the colour dialog and 0.0.
double ReadColorValue(const std::string& line, int k, int32_t m, const std::string& fileName);

/// Writes Polygons, one line each, to FileName (replacing it only when
/// written whole); a failure shows the write-error dialog. Changes no state.
void ExportTXT(const std::string& fileName);

/// What the reader made of a polygon text file.
struct TPolygonTextFileData {
  /// The polygons read, each with three vertices or more.
  TPolygonList Polygons;
  /// The texts of the value dialogs, in the order they are to be shown.
  std::vector<std::string> Dialogs;
  /// The file could not be read, a count was negative or a vertex list
  /// could not be had: Polygons is then empty and the read-error dialog
  /// follows the value dialogs.
  bool ReadError = false;
};

/// Opens the file for one of the reader's two passes (1 counts the lines,
/// 2 reads them).
using TPassOpener = std::function<TReadFile(int pass)>;

/// Reads FileName in two passes, each line once per pass, and changes no
/// state. The first pass counts the lines that are not empty after
/// normalising; the second fills that many entries. A line with fewer than
/// three vertices is dropped (its dialogs stay); a second pass that finds
/// fewer lines keeps those it filled. A line gives at most one count
/// dialog, one dialog for its missing or bad coordinates (for the first of
/// them) and one per bad colour field. OpenPass opens the file for each
/// pass; by default the file FileName names is opened each time.
TPolygonTextFileData DecodePolygonText(const std::string& fileName,
                                       const TPassOpener& openPass = {});

/// Sets CurrentPolynomial and the edit line to " *** unbekannt ***" and
/// resets the view rotation, then decodes FileName (DecodePolygonText),
/// shows its value dialogs in order and puts its polygons into Polygons
/// (expected empty). A read error shows the read-error dialog after them
/// and leaves Polygons empty.
void LoadTXT(const std::string& fileName, const TEditLineSetter& setEditLine);
