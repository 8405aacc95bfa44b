#pragma once
/// The polygon text file (".txt"): one line per polygon with its vertex
/// count, its vertices in angle brackets and its colour. The writer is
/// exact; the reader is forgiving and lists the values it cannot read.

#include "formats/file_failure.h"
#include "formats/read_file.h"
#include "geometry/types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// At most this many characters of a line are quoted in a value problem.
inline constexpr std::size_t kDialogLineCharacters = 200;

/// At most this many value problems are listed for one file; one more ends
/// the read as a read error.
inline constexpr std::size_t kMaxValueProblems = 20;

/// One line of the writer, without its line feed: "n; <X; Y; Z>; ...; R; G; B".
std::string PolygonTextLine(const TPolygon& polygon);

/// Writes Polygons to Out, one line each with a line feed; false at the
/// first line that cannot be written (the lines before stay written).
bool WritePolygonText(std::FILE* out, const TPolygonList& polygons);

/// Keeps only "+-.0123456789;<>" (every "," first becoming ";") and then
/// deletes one ";" at the end.
void NormalizeLine(std::string& line);

/// An optional sign, digits, optionally "." and digits, at least one digit,
/// nothing else: its value. Nothing for any other text.
std::optional<double> ParseNumberText(const std::string& text);
/// A number text without "." in the signed 32-bit range: its value.
std::optional<int32_t> ParseCountText(const std::string& text);

/// The text of a value problem: which value of which normalised line could
/// not be read (Piece names the value). The line is quoted with at most its
/// first 200 characters, followed by "…" when it is longer.
std::string ValueDialogText(const std::string& fileName, const char* piece,
                            const std::string& line);

/// The fixed part of the memory budget of a polygon text file.
inline constexpr int64_t kPolygonTextMemoryBase = int64_t{32} << 20;

/// Bytes that the polygons and vertex lists read from a file of FileSize
/// bytes may take: Base (32 MiB unless a test asks for less) plus 7 bytes
/// per byte of the file. Every line in
/// the writer's form fits (its polygon takes less than 7 bytes per byte of
/// its line); a count whose vertex list would go past it counts as one that
/// cannot be allocated.
int64_t PolygonTextMemoryBudget(int64_t fileSize, int64_t base = kPolygonTextMemoryBase);

/// What the reader made of a polygon text file.
struct TPolygonTextFileData {
  /// The polygons read, each with three vertices or more.
  TPolygonList Polygons;
  /// The texts of the value problems (count, coordinate, colour), in file
  /// order, at most kMaxValueProblems of them.
  std::vector<std::string> Problems;
  /// The file could not be read, a count was negative, a vertex list could
  /// not be had (or went past the memory budget), or the file had more
  /// value problems than are listed: Polygons is then empty.
  bool ReadError = false;
  /// Why, when ReadError is set: the failed call or the reason in words.
  TFileFailure Failure;
};

/// Opens the file for one of the reader's two passes (1 counts the lines,
/// 2 reads them).
using TPassOpener = std::function<TReadFile(int pass)>;

/// Reads FileName in two passes, each line normalised once per pass, and
/// changes no state. The first pass counts the lines that are not empty
/// after normalising (and those whose count gives a polygon); the second
/// fills a polygon from each. A line with fewer than three vertices is
/// dropped (its problems stay); a second pass that finds fewer lines keeps
/// those it filled. A line gives at most one count problem, one coordinate
/// problem (for the first coordinate missing or bad) and one per bad colour
/// field. The problem past kMaxValueProblems ends the read (no text is made
/// for it). FileName goes into the problem texts; OpenPass opens the file
/// for each pass, by default the file FileName names. BudgetBase is the
/// fixed part of the memory budget (see PolygonTextMemoryBudget).
TPolygonTextFileData DecodePolygonText(const std::string& fileName,
                                       const TPassOpener& openPass = {},
                                       int64_t budgetBase = kPolygonTextMemoryBase);
