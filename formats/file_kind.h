#pragma once
/// Which format a file name stands for: the extension rule and the save and
/// load dispatch tables of the "Datei" menu.

#include <string>

/// The formats the save command writes.
enum class TSaveFormat { SurfaceFile, PolygonText, PNG, POV, SVG };
/// The formats the load command reads.
enum class TLoadFormat { SurfaceFile, PolygonText };

/// The part of Name from its last "." to the end, dot included, when no
/// "/", "\" or ":" follows that dot; otherwise the empty text.
std::string FileExtension(const std::string& name);

/// Text with the letters a to z turned into A to Z (nothing else changes).
std::string UpperCaseAscii(std::string text);

/// ".TXT", ".PNG", ".POV", ".SVG" (any case) pick their writer; every other
/// extension, the empty one included, picks the surface file.
TSaveFormat SaveFormatFor(const std::string& fileName);

/// ".TXT" (any case) picks the polygon text reader; everything else the
/// surface file reader.
TLoadFormat LoadFormatFor(const std::string& fileName);
