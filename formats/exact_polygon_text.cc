/*
 * Builds one polygon text line from an exact vertex list and writes it, with a line feed, to an
 * open file.
 */
#include "formats/exact_polygon_text.h"

#include "formats/text_number.h"

#include <cstdio>

std::string FormatExactPolygon(const TBVertexList& p) {
  std::string s = std::to_string(p.size());
  s += "; ";
  for (const TBVertex& v : p) {
    s += "<";
    AppendTextNumber(s, v.X.ToDouble(), kTextFileDecimals);
    s += "; ";
    AppendTextNumber(s, v.Y.ToDouble(), kTextFileDecimals);
    s += "; ";
    AppendTextNumber(s, v.Z.ToDouble(), kTextFileDecimals);
    s += ">; ";
  }
  s += "0.6; 0.5; 1";
  return s;
}

bool WriteExactPolygon(std::FILE* out, const TBVertexList& p) {
  const std::string line = FormatExactPolygon(p) + "\n";
  // True only when fwrite took every byte; the stream is not flushed, so a later buffered write
  // error can still occur.
  return std::fwrite(line.data(), 1, line.size(), out) == line.size();
}
