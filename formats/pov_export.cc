#include "formats/pov_export.h"

#include "formats/atomic_file.h"
#include "formats/file_errors.h"
#include "formats/text_number.h"
#include "scene/state.h"

#include <string>

namespace {

/// A real number of the scene: 16 decimals.
std::string Real(double v) { return FormatTextNumber(v, kTextFileDecimals); }

/// Writes Text and a line feed; false once the stream has failed.
bool Line(std::FILE* out, std::string text) {
  text += '\n';
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && !std::ferror(out);
}

}  // namespace

bool WritePOVScene(std::FILE* out) {
  if (!Line(out, "global_settings {max_trace_level 10}") || !Line(out, "")) return false;
  if (!Line(out, "camera {location <0,0," + Real(-Zoom) +
                     "> direction <0,0,-1> look_at <0,0,-1>}") ||
      !Line(out, ""))
    return false;
  if (!Line(out, "light_source {<0,0," + Real(1 - Zoom) + "> rgb <1.0, 1.0, 1.0>*2}") ||
      !Line(out, ""))
    return false;
  if (!Line(out, "background {rgb <" + Real(BackgroundColor.R) + "," +
                     Real(BackgroundColor.G) + "," + Real(BackgroundColor.B) + ">}") ||
      !Line(out, ""))
    return false;

  for (std::size_t i = 0; i < Polygons.size(); ++i) {
    const TPolygon& p = Polygons[i];
    const double t = 1 - Opacity * p.Alpha;
    if (!Line(out, "#declare Texture_Polygon" + std::to_string(i) + " =") ||
        !Line(out, "texture {") ||
        !Line(out, "  pigment {color rgbt <" + Real(p.R) + "," + Real(p.G) + "," +
                       Real(p.B) + "," + Real(t) + ">}") ||
        !Line(out, "}") || !Line(out, ""))
      return false;
  }

  if (!Line(out, "#declare Surface =") || !Line(out, "union {") || !Line(out, ""))
    return false;
  for (std::size_t i = 0; i < Polygons.size(); ++i) {
    const TPolygon& p = Polygons[i];
    std::string points = "    " + std::to_string(p.Vertices.size());
    for (const TVertex& v : p.Vertices)
      points += ", <" + Real(v.X) + ", " + Real(v.Y) + ", " + Real(v.Z) + ">";
    if (!Line(out, "  polygon {") || !Line(out, points) ||
        !Line(out, "    texture {Texture_Polygon" + std::to_string(i) + "}") ||
        !Line(out, "  }") || !Line(out, ""))
      return false;
  }
  return Line(out, "}") && Line(out, "") && Line(out, "object {Surface}");
}

void ExportPOV(const std::string& fileName) {
  try {
    TAtomicFile file(fileName);
    if (file.IsOpen() && WritePOVScene(file.Stream()) && file.Commit()) return;
  } catch (const std::exception&) {
    // Out of memory while formatting: reported as a write failure.
  }
  ShowWriteError(fileName);
}
