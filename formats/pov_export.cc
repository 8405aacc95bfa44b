/*
 * Writes a POV-Ray scene as text: settings, camera, light and background, then one declared
 * texture per polygon, then a union of polygon objects that each name their texture by index, and
 * finally an object of that union. Every line goes through Line, so WritePOVScene returns false at
 * the first line the stream refuses.
 */
#include "formats/pov_export.h"

#include "formats/text_number.h"

#include <string>

namespace {

/// A real number of the scene: 16 decimals.
std::string Real(double v) { return FormatTextNumber(v, kTextFileDecimals); }

/// Writes Text and a line feed; false once the stream has failed.
bool Line(std::FILE* out, std::string text) {
  // Text is a copy, so the line feed can be added and the whole line goes out in one fwrite.
  text += '\n';
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && !std::ferror(out);
}

}  // namespace

bool WritePOVScene(std::FILE* out, const TPOVScene& scene, const TPolygonList& polygons) {
  const double zoom = scene.Zoom;
  const TColor& background = scene.Background;
  if (!Line(out, "global_settings {max_trace_level 10}") || !Line(out, "")) return false;
  if (!Line(out,
            "camera {location <0,0," + Real(-zoom) + "> direction <0,0,-1> look_at <0,0,-1>}") ||
      !Line(out, ""))
    return false;
  if (!Line(out, "light_source {<0,0," + Real(1 - zoom) + "> rgb <1.0, 1.0, 1.0>*2}") ||
      !Line(out, ""))
    return false;
  if (!Line(out, "background {rgb <" + Real(background.R) + "," + Real(background.G) + "," +
                     Real(background.B) + ">}") ||
      !Line(out, ""))
    return false;

  for (std::size_t i = 0; i < polygons.size(); ++i) {
    const TPolygon& p = polygons[i];
    // The fourth rgbt value is transmittance: Opacity 0.5 and Alpha 1 give 0.5, and Opacity 1 with
    // Alpha 1 gives 0, an opaque polygon.
    const double t = 1 - scene.Opacity * p.Alpha;
    if (!Line(out, "#declare Texture_Polygon" + std::to_string(i) + " =") ||
        !Line(out, "texture {") ||
        !Line(out, "  pigment {color rgbt <" + Real(p.R) + "," + Real(p.G) + "," + Real(p.B) + "," +
                       Real(t) + ">}") ||
        !Line(out, "}") || !Line(out, ""))
      return false;
  }

  if (!Line(out, "#declare Surface =") || !Line(out, "union {") || !Line(out, "")) return false;
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    const TPolygon& p = polygons[i];
    // The vertex count comes first, then the vertices. A triangle gives "    3, <…>, <…>, <…>",
    // and its texture is Texture_Polygon with the same index i as in the first loop.
    std::string points = "    " + std::to_string(p.Vertices.size());
    for (const TVertex& v : p.Vertices)
      points += ", <" + Real(v.X) + ", " + Real(v.Y) + ", " + Real(v.Z) + ">";
    if (!Line(out, "  polygon {") || !Line(out, points) ||
        !Line(out, "    texture {Texture_Polygon" + std::to_string(i) + "}") || !Line(out, "  }") ||
        !Line(out, ""))
      return false;
  }
  return Line(out, "}") && Line(out, "") && Line(out, "object {Surface}");
}
