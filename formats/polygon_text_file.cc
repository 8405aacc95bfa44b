#include "formats/polygon_text_file.h"

#include "formats/atomic_file.h"
#include "formats/text_number.h"
#include "platform/dialogs.h"
#include "scene/polygon_normal.h"
#include "scene/state.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

constexpr const char* kCountPiece = ": Anzahl der Eckpunkte konnte aus ";
constexpr const char* kCoordinatePiece = ": Eckpunktkoordinaten konnte aus ";
constexpr const char* kColorPiece = ": Farbwert konnte aus ";

/// The value dialog: which value of which (normalised) line was unreadable.
void ShowValueError(const std::string& fileName, const char* piece, const std::string& line) {
  Dialogs().ShowError("Fehler in Datei " + fileName + piece + "\"" + line +
                      "\" nicht extrahiert werden!");
}

/// Reads a file line by line; "\n", "\r" and "\r\n" each end a line.
class TLineReader {
public:
  explicit TLineReader(const std::string& fileName)
      : file_(std::fopen(fileName.c_str(), "rb")) {}
  ~TLineReader() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  bool Failed() const { return file_ == nullptr || std::ferror(file_); }

  /// The next line without its end; false at the end of the file.
  bool Next(std::string& line) {
    line.clear();
    int c = std::getc(file_);
    if (c == EOF) return false;
    while (c != EOF && c != '\n' && c != '\r') {
      line.push_back(static_cast<char>(c));
      c = std::getc(file_);
    }
    if (c == '\r') {
      const int after = std::getc(file_);
      if (after != '\n' && after != EOF) std::ungetc(after, file_);
    }
    return true;
  }

private:
  std::FILE* file_;
};

/// True for an optional sign, digits, optionally "." and digits, with at
/// least one digit in all.
bool IsNumberText(const std::string& text, bool allowPoint) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && allowPoint && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits > 0;
}

/// The field of Line from Begin up to the next ";" or ">" or the end.
std::string FieldFrom(const std::string& line, size_t begin) {
  const size_t end = line.find_first_of(";>", begin);
  return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

/// How filling one entry ended.
enum class TFill { Ok, ReadError };

/// Fills P from the normalised Line (the reader's steps for one entry).
TFill FillPolygon(const std::string& line, const std::string& fileName, TPolygon& p) {
  const int32_t n = ReadVertexCount(line, fileName);
  // A negative count, or one that no line of this length could hold (its
  // vertex list would be absurdly large), ends the read.
  if (n < 0 || static_cast<size_t>(n) > line.size()) return TFill::ReadError;
  p.Vertices.assign(static_cast<size_t>(n), TVertex{});
  for (int32_t j = 1; j <= n; ++j) {
    TVertex& v = p.Vertices[static_cast<size_t>(j - 1)];
    v.X = ReadVertexCoordinate(line, j, 1, fileName);
    v.Y = ReadVertexCoordinate(line, j, 2, fileName);
    v.Z = ReadVertexCoordinate(line, j, 3, fileName);
  }
  const int32_t m = CountColorValues(line);
  p.R = ReadColorValue(line, 1, m, fileName);
  p.G = ReadColorValue(line, 2, m, fileName);
  p.B = ReadColorValue(line, 3, m, fileName);
  p.Alpha = ReadColorValue(line, 4, m, fileName);
  p.Normal = n >= 3 ? PolygonNormal(p.Vertices) : TVertex{};
  return TFill::Ok;
}

/// The reader's passes; false on a read failure.
bool ReadPolygons(const std::string& fileName) {
  std::string line;
  size_t count = 0;
  {
    TLineReader first(fileName);
    if (!first.IsOpen()) return false;
    while (first.Next(line)) {
      NormalizeLine(line);
      if (!line.empty()) ++count;
    }
    if (first.Failed()) return false;
  }
  TPolygon zero;
  zero.Alpha = 0;
  Polygons.assign(count, zero);

  TLineReader second(fileName);
  if (!second.IsOpen()) return false;
  size_t filled = 0;
  for (; filled < count; ++filled) {
    bool found = false;
    while (second.Next(line)) {
      NormalizeLine(line);
      if (!line.empty()) {
        found = true;
        break;
      }
    }
    if (second.Failed()) return false;
    if (!found) break;  // the file got shorter since the first pass
    if (FillPolygon(line, fileName, Polygons[filled]) == TFill::ReadError) return false;
  }
  Polygons.resize(filled);
  // The ordering tree, the drawing and the exports need three vertices.
  std::erase_if(Polygons, [](const TPolygon& p) { return p.Vertices.size() < 3; });
  return true;
}

}  // namespace

std::string PolygonTextLine(const TPolygon& polygon) {
  std::string s = std::to_string(polygon.Vertices.size());
  s += "; ";
  for (const TVertex& v : polygon.Vertices) {
    s += '<';
    AppendTextNumber(s, v.X, kTextFileDecimals);
    s += "; ";
    AppendTextNumber(s, v.Y, kTextFileDecimals);
    s += "; ";
    AppendTextNumber(s, v.Z, kTextFileDecimals);
    s += ">; ";
  }
  AppendTextNumber(s, polygon.R, kTextFileDecimals);
  s += "; ";
  AppendTextNumber(s, polygon.G, kTextFileDecimals);
  s += "; ";
  AppendTextNumber(s, polygon.B, kTextFileDecimals);
  return s;
}

void NormalizeLine(std::string& line) {
  size_t out = 0;
  for (char c : line) {
    if (c == ',') c = ';';
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ';' || c == '<' ||
        c == '>') {
      line[out++] = c;
    }
  }
  line.resize(out);
  if (!line.empty() && line.back() == ';') line.pop_back();
}

std::optional<double> ParseNumberText(const std::string& text) {
  if (!IsNumberText(text, true)) return std::nullopt;
  const bool negative = text[0] == '-';
  const size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    // Too small for a double is zero; too large does not read.
    const size_t lead = text.find_first_not_of("+-0.");
    const size_t point = text.find('.');
    const bool tiny = lead == std::string::npos || (point != std::string::npos && lead > point);
    if (!tiny) return std::nullopt;
    value = 0.0;
  } else if (ec != std::errc() || end != last) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<int32_t> ParseCountText(const std::string& text) {
  if (!IsNumberText(text, false)) return std::nullopt;
  const size_t start = text[0] == '+' ? 1 : 0;
  int32_t value = 0;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data() + start, last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

int32_t ReadVertexCount(const std::string& line, const std::string& fileName) {
  const size_t semicolon = line.find(';');
  const std::string text = semicolon == std::string::npos ? std::string() : line.substr(0, semicolon);
  if (const auto count = ParseCountText(text)) return *count;
  ShowValueError(fileName, kCountPiece, line);
  return 0;
}

double ReadVertexCoordinate(const std::string& line, int32_t j, int k,
                            const std::string& fileName) {
  size_t pos = std::string::npos;
  for (int32_t found = 0; found < j; ++found) {
    pos = line.find('<', pos == std::string::npos ? 0 : pos + 1);
    if (pos == std::string::npos) break;
  }
  for (int step = 1; pos != std::string::npos && step < k; ++step) {
    pos = line.find(';', pos + 1);
  }
  if (pos != std::string::npos && pos + 1 < line.size()) {
    if (const auto value = ParseNumberText(FieldFrom(line, pos + 1))) return *value;
  }
  ShowValueError(fileName, kCoordinatePiece, line);
  return 0.0;
}

int32_t CountColorValues(const std::string& line) {
  const size_t gt = line.rfind('>');
  const size_t from = gt == std::string::npos ? 1 : gt + 1;
  int32_t m = 0;
  for (size_t i = from; i < line.size(); ++i) m += line[i] == ';';
  return m;
}

double ReadColorValue(const std::string& line, int k, int32_t m, const std::string& fileName) {
  if (k > m) return 1.0;
  if (line.empty()) {
    ShowValueError(fileName, kColorPiece, line);
    return 0.0;
  }
  size_t p = line.size() - 1;
  size_t e = p;
  for (int32_t step = 0; step < m + 1 - k; ++step) {
    e = p;
    if (p > 0) --p;
    while (p > 0 && line[p] != ';') --p;
  }
  const size_t end = line[e] == ';' ? e : e + 1;
  const std::string field = end > p + 1 ? line.substr(p + 1, end - (p + 1)) : std::string();
  if (const auto value = ParseNumberText(field)) return *value;
  ShowValueError(fileName, kColorPiece, line);
  return 0.0;
}

void ExportTXT(const std::string& fileName) {
  try {
    TAtomicFile file(fileName);
    std::string line;
    for (const TPolygon& p : Polygons) {
      line = PolygonTextLine(p);
      line += '\n';
      if (!file.Write(line)) break;
    }
    if (file.Commit()) return;
  } catch (const std::exception&) {
    // Out of memory while formatting: reported as a write failure.
  }
  ShowWriteError(fileName);
}

void LoadTXT(const std::string& fileName, const TEditLineSetter& setEditLine) {
  CurrentPolynomial = kUnknownPolynomial;
  if (setEditLine) setEditLine(CurrentPolynomial);
  ResetRotation();
  bool ok = false;
  try {
    ok = ReadPolygons(fileName);
  } catch (const std::exception&) {
    ok = false;  // a vertex list or the polygon list could not be had
  }
  if (ok) return;
  ShowReadError(fileName);
  Polygons.clear();
}
