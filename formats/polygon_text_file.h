#pragma once
/// The polygon text file (".txt"): one line per polygon with its vertex
/// count, its vertices in angle brackets and its colour. The writer is
/// exact; the reader is forgiving and reports each value it cannot read.

#include "formats/file_kind.h"
#include "scene/types.h"

#include <cstdint>
#include <optional>
#include <string>

/// Text and edit line after a polygon text file was loaded.
inline constexpr const char* kUnknownPolynomial = " *** unbekannt ***";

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

/// Sets CurrentPolynomial and the edit line to " *** unbekannt ***", resets
/// the view rotation, then reads FileName into Polygons (expected empty) in
/// two passes. Lines that are empty after normalising are skipped; a line
/// with fewer than three vertices is dropped (its value dialogs are still
/// shown); a second pass that finds fewer lines keeps those it filled. An
/// unreadable file, a negative count or a vertex list that cannot be had
/// shows the read-error dialog and leaves Polygons empty.
void LoadTXT(const std::string& fileName, const TEditLineSetter& setEditLine);
