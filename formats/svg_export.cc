#include "formats/svg_export.h"

#include "formats/text_number.h"

#include <cmath>
#include <string>

namespace {

/// Writes Text; false once the stream has failed.
bool Put(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && !std::ferror(out);
}

/// The shade factor |N.Z| / |N|: 1 facing the viewer, 0 edge-on, and 0 for
/// a zero normal, whose direction is unknown.
double Shade(const TVertex& n) {
  const double length = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
  if (length == 0) return 0;
  return std::fabs(n.Z / length);
}

/// V rounded to the nearest integer, a half to the even neighbour, as
/// plain decimal text. Values too large for an integer type (possible with
/// colours read from a file) are written with all their digits; NaN and
/// infinities through the text number format.
std::string RoundedText(double v) {
  const double r = std::nearbyint(v);  // default rounding: half to even
  if (std::fabs(r) < 1e18) return std::to_string(static_cast<long long>(r));
  if (!std::isfinite(r)) return FormatTextNumber(r, 0);
  char digits[400];  // an integral double has at most 309 digits
  std::snprintf(digits, sizeof digits, "%.0f", r);
  return digits;
}

/// The element of one polygon, or false when a vertex cannot be projected.
bool PolygonElement(const TPolygon& p, const TWindowProjection& project, const TSVGPage& page,
                    std::string& line) {
  line = "<polygon points=\"";
  for (std::size_t i = 0; i < p.Vertices.size(); ++i) {
    const TVertex& v = p.Vertices[i];
    double winX = 0, winY = 0;
    if (!project(v, winX, winY)) return false;
    AppendTextNumber(line, winX, kSvgCoordinateDecimals);
    line += ' ';
    AppendTextNumber(line, page.Height - winY, kSvgCoordinateDecimals);
    if (i + 1 < p.Vertices.size()) line += ' ';
  }
  const double shade = Shade(p.Normal);
  line += "\" fill=\"rgb(";
  line += RoundedText(shade * p.R * 255) + ",";
  line += RoundedText(shade * p.G * 255) + ",";
  line += RoundedText(shade * p.B * 255) + ")";
  line += "\" fill-opacity=\"";
  AppendTextNumber(line, page.Opacity * p.Alpha, kSvgOpacityDecimals);
  line += "\" />";
  return true;
}

}  // namespace

bool WriteSVGPolygons(const std::vector<int32_t>& farToNear, std::FILE* out,
                      const TWindowProjection& project, const TPolygonList& polygons,
                      const TSVGPage& page) {
  std::string line;
  for (const int32_t index : farToNear) {
    if (!PolygonElement(polygons[index], project, page, line)) continue;
    line += '\n';
    if (!Put(out, line)) return false;
  }
  return true;
}

bool WriteSVGDocument(std::FILE* out, const std::vector<int32_t>& farToNear,
                      const TWindowProjection& project, const TPolygonList& polygons,
                      const TSVGPage& page) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"  "
                           "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\"\n"
                           "     xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "xmlns:ev=\"http://www.w3.org/2001/xml-events\"\n"
                           "     version=\"1.1\" baseProfile=\"full\"\n"
                           "     width=\"" +
                           std::to_string(page.Width) + "\" height=\"" +
                           std::to_string(page.Height) +
                           "\" >\n"
                           "\n";
  if (!Put(out, head)) return false;
  if (!WriteSVGPolygons(farToNear, out, project, polygons, page)) return false;
  return Put(out, "\n</svg>\n");
}
