/*
 * Maps a file name to its save or load format by its extension, compared upper-cased, so "x.Png"
 * and "x.PNG" both pick PNG.
 */
#include "formats/file_kind.h"

std::string FileExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  // Stops at "/", "\" or ":", so "dir.v2\file" has no extension and saves as a surface file.
  if (name.find_first_of("/\\:", dot + 1) != std::string::npos) return {};
  return name.substr(dot);
}

std::string UpperCaseAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

TSaveFormat SaveFormatFor(const std::string& fileName) {
  const std::string ext = UpperCaseAscii(FileExtension(fileName));
  if (ext == ".TXT") return TSaveFormat::PolygonText;
  if (ext == ".PNG") return TSaveFormat::PNG;
  if (ext == ".POV") return TSaveFormat::POV;
  if (ext == ".SVG") return TSaveFormat::SVG;
  return TSaveFormat::SurfaceFile;
}

TLoadFormat LoadFormatFor(const std::string& fileName) {
  // Only ".TXT" reads differently; "a.png", for example, becomes ".PNG" and loads as a surface
  // file.
  return UpperCaseAscii(FileExtension(fileName)) == ".TXT" ? TLoadFormat::PolygonText
                                                          : TLoadFormat::SurfaceFile;
}
