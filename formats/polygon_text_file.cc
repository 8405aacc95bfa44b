#include "formats/polygon_text_file.h"

#include "formats/text_number.h"
#include "geometry/polygon_normal.h"

#include <charconv>
#include <exception>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kCountPiece = ": Anzahl der Eckpunkte konnte aus ";
constexpr const char* kCoordinatePiece = ": Eckpunktkoordinaten konnte aus ";
constexpr const char* kColorPiece = ": Farbwert konnte aus ";

/// Where the first "\r" or "\n" of Text stands; npos when it has none.
size_t LineEnd(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') return i;
  }
  return std::string_view::npos;
}

/// Splits a file into lines; "\n", "\r" and "\r\n" each end a line.
class TLineReader {
public:
  explicit TLineReader(TReadFile& file) : file_(file) {}

  /// Hands the next line, without its end, to Piece in one or more pieces
  /// (none for an empty line); false at the end of the file.
  template <class TPiece>
  bool Next(TPiece&& piece) {
    bool any = false;
    while (true) {
      if (chunk_.empty()) {
        chunk_ = file_.NextChunk();
        if (chunk_.empty()) return any;
        bytes_ += static_cast<int64_t>(chunk_.size());
      }
      if (skipLineFeed_) {
        // The "\n" of a "\r\n" that the previous line ended with.
        skipLineFeed_ = false;
        if (chunk_.front() == '\n') chunk_.remove_prefix(1);
        continue;
      }
      any = true;
      const size_t end = LineEnd(chunk_);
      if (end == std::string_view::npos) {
        piece(chunk_);
        chunk_ = {};
        continue;
      }
      if (end > 0) piece(chunk_.substr(0, end));
      skipLineFeed_ = chunk_[end] == '\r';
      chunk_.remove_prefix(end + 1);
      return true;
    }
  }

  /// Bytes taken from the file so far.
  int64_t Bytes() const { return bytes_; }

private:
  TReadFile& file_;
  std::string_view chunk_;
  int64_t bytes_ = 0;
  bool skipLineFeed_ = false;
};

/// True for the characters that NormalizeLine keeps (after "," became ";").
bool IsKept(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ';' || c == '<' ||
         c == '>';
}

/// What NormalizeLine makes of each byte: itself, ";" for ",", 0 when it
/// is deleted.
struct TKeptTable {
  TKeptTable() {
    for (int c = 0; c < 256; ++c) As[c] = IsKept(static_cast<char>(c)) ? static_cast<char>(c) : 0;
    As[static_cast<unsigned char>(',')] = ';';
  }
  char As[256];
};

/// A line normalised while its pieces arrive, so that the characters that
/// NormalizeLine deletes are never held.
class TNormalizedLine {
public:
  /// Starts a new line.
  void Clear() {
    text_.clear();
    finished_ = false;
  }
  /// Appends the kept characters of Piece.
  void Add(std::string_view piece) {
    static const TKeptTable kKept;
    const size_t start = text_.size();
    text_.resize(start + piece.size());
    char* out = text_.data() + start;
    for (const char c : piece) {
      const char kept = kKept.As[static_cast<unsigned char>(c)];
      *out = kept;
      out += kept != 0;
    }
    text_.resize(static_cast<size_t>(out - text_.data()));
  }
  /// The normalised line: what was kept, less one ";" at its end (taken
  /// off once, however often this is asked).
  const std::string& Finish() {
    if (!finished_ && !text_.empty() && text_.back() == ';') text_.pop_back();
    finished_ = true;
    return text_;
  }

private:
  std::string text_;
  bool finished_ = false;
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

/// The value of the field that starts at Start: the number text that runs
/// up to the next ";" or ">" or the end of the line; nothing when that is
/// no number text (also when Start lies past the end).
std::optional<double> FieldValueAt(std::string_view line, size_t start) {
  if (start >= line.size()) return std::nullopt;
  size_t end = start;
  while (end < line.size() && line[end] != ';' && line[end] != '>' && line[end] != '<') ++end;
  // A "<" inside the field makes it no number.
  if (end < line.size() && line[end] == '<') return std::nullopt;
  return ParseNumberText(std::string(line.substr(start, end - start)));
}

/// The first C at or after From; npos when there is none. Remembers its
/// last answer, so that a series of searches from positions that only grow
/// looks at each character of the line once.
class TForwardFind {
public:
  TForwardFind(std::string_view line, char c) : line_(line), c_(c) {}
  size_t From(size_t from) {
    if (searched_ && from >= from_ && (found_ == std::string_view::npos || from <= found_)) {
      return found_;
    }
    searched_ = true;
    from_ = from;
    found_ = from < line_.size() ? line_.find(c_, from) : std::string_view::npos;
    return found_;
  }

private:
  std::string_view line_;
  char c_;
  bool searched_ = false;
  size_t from_ = 0, found_ = std::string_view::npos;
};

/// The coordinates of vertex 1, 2, ... of a normalised line, in one walk
/// over the line. Coordinate K of vertex J is the field after the J-th "<"
/// (X) or after the (K-1)-th ";" that follows it (Y, Z; the search runs on
/// past ">"), up to the next ";" or ">" or the end. Every search goes on
/// from where the last one stood, and a field that several coordinates
/// share (groups with too few values) is read once.
class TCoordinateWalk {
public:
  explicit TCoordinateWalk(std::string_view line)
      : line_(line), bracket_(line, '<'), first_(line, ';'), second_(line, ';') {}

  /// X, Y and Z of the next vertex; nothing for each that cannot be read.
  void Next(std::optional<double> (&xyz)[3]) {
    constexpr size_t npos = std::string_view::npos;
    // Vertex j starts at the j-th "<"; its Y after the next ";", its Z after
    // the one after that (searches that run on past ">" as the format says).
    const size_t open = bracket_.From(next_);
    next_ = open == npos ? npos : open + 1;
    const size_t y = open == npos ? npos : first_.From(open + 1);
    const size_t z = y == npos ? npos : second_.From(y + 1);
    const size_t at[3] = {open, y, z};
    for (int k = 0; k < 3; ++k) {
      if (at[k] == npos) {
        xyz[k].reset();
      } else if (at[k] + 1 == field_[k].Start) {
        xyz[k] = field_[k].Value;
      } else {
        field_[k] = {at[k] + 1, FieldValueAt(line_, at[k] + 1)};
        xyz[k] = field_[k].Value;
      }
    }
  }

private:
  struct TField {
    size_t Start = std::string_view::npos;
    std::optional<double> Value;
  };
  std::string_view line_;
  TForwardFind bracket_, first_, second_;
  size_t next_ = 0;  // where the search for the next "<" starts (npos: none left)
  TField field_[3];  // the last field read for X, Y and Z
};

/// The count text of a normalised line parsed; nothing when it does not parse.
std::optional<int32_t> CountOf(const std::string& line) {
  const size_t semicolon = line.find(';');
  return ParseCountText(semicolon == std::string::npos ? std::string() : line.substr(0, semicolon));
}

/// Number of ";" after the last ">" (without ">": after the first character).
int32_t CountColorValues(const std::string& line) {
  const size_t gt = line.rfind('>');
  const size_t from = gt == std::string::npos ? 1 : gt + 1;
  int32_t m = 0;
  for (size_t i = from; i < line.size(); ++i) m += line[i] == ';';
  return m;
}

/// Colour field K of M of a normalised line (K <= M); nothing when it is
/// no number text.
std::optional<double> ColorFieldOf(const std::string& line, int k, int32_t m) {
  if (line.empty()) return std::nullopt;
  size_t p = line.size() - 1;
  size_t e = p;
  for (int32_t step = 0; step < m + 1 - k; ++step) {
    e = p;
    if (p > 0) --p;
    while (p > 0 && line[p] != ';') --p;
  }
  const size_t end = line[e] == ';' ? e : e + 1;
  return ParseNumberText(end > p + 1 ? line.substr(p + 1, end - (p + 1)) : std::string());
}

/// Decodes one polygon text file (see DecodePolygonText).
class TPolygonTextDecoder {
public:
  TPolygonTextDecoder(const std::string& fileName, TPolygonTextFileData& out, int64_t budgetBase)
      : fileName_(fileName), out_(out), budgetBase_(budgetBase) {}

  /// First pass: counts the lines that are not empty after normalising and
  /// those whose count gives a polygon, and takes the file's size; false
  /// when the file cannot be read.
  bool CountLines(TReadFile& file) {
    if (!file.IsOpen()) return FileFailed(file);
    TLineReader lines(file);
    const auto add = [this](std::string_view piece) { line_.Add(piece); };
    line_.Clear();
    while (lines.Next(add)) {
      const std::string& line = line_.Finish();
      if (!line.empty()) {
        ++lines_;
        const auto count = CountOf(line);
        polygons_ += count && *count >= 3;
      }
      line_.Clear();
    }
    budget_ = PolygonTextMemoryBudget(lines.Bytes(), budgetBase_);
    return file.IsOpen() || FileFailed(file);
  }

  /// Second pass: fills a polygon from each non-empty line, up to the
  /// number the first pass counted; false when the read ends in the read
  /// error.
  bool FillPolygons(TReadFile& file) {
    if (!file.IsOpen()) return FileFailed(file);
    TPolygonList& polygons = out_.Polygons;
    // Reserved, not filled: the list is sized once and takes memory only
    // for the polygons that are read.
    polygons.reserve(polygons_);
    TLineReader lines(file);
    const auto add = [this](std::string_view piece) { line_.Add(piece); };
    TPolygon shortPolygon;  // a line with fewer than three vertices, read for its problems
    for (size_t filled = 0; filled < lines_; ++filled) {
      bool found = false;
      line_.Clear();
      while (lines.Next(add)) {
        if (!line_.Finish().empty()) {
          found = true;
          break;
        }
        line_.Clear();
      }
      if (!file.IsOpen()) return FileFailed(file);
      if (!found) break;  // the file got shorter since the first pass
      const std::string& line = line_.Finish();
      int32_t n = 0;
      if (const auto count = CountOf(line)) {
        n = *count;
      } else if (!Problem(kCountPiece, line)) {
        return false;
      }
      if (n < 0) return Failed("negative Anzahl der Eckpunkte");
      TPolygon* p = &shortPolygon;
      if (n >= 3) {
        // The file changed since the first pass: what is read so far stays.
        if (polygons.size() == polygons.capacity()) break;
        const int64_t cost =
            static_cast<int64_t>(sizeof(TPolygon)) + static_cast<int64_t>(n) * sizeof(TVertex);
        if (cost > budget_ - used_) {  // as if it could not be allocated
          return Failed("Eckpunktliste über dem Speicherbudget der Datei");
        }
        used_ += cost;
        p = &polygons.emplace_back();
      }
      if (!Fill(line, n, *p)) return false;
    }
    return true;
  }

  /// Keeps Reason as the read error's failure; returns false.
  bool Failed(const char* reason) {
    out_.Failure = ReasonFailure(fileName_, reason);
    return false;
  }

private:
  /// Keeps why File could not be read; returns false.
  bool FileFailed(const TReadFile& file) {
    out_.Failure = file.Failure();
    return false;
  }

  /// Lists a value problem of Line; false when it is one past the last
  /// listed, which ends the read.
  bool Problem(const char* piece, const std::string& line) {
    if (out_.Problems.size() >= kMaxValueProblems) return Failed("zu viele Wertfehler");
    out_.Problems.push_back(ValueDialogText(fileName_, piece, line));
    return true;
  }

  /// Fills P with the N vertices and the colour of the normalised Line;
  /// false when a problem ends the read.
  bool Fill(const std::string& line, int32_t n, TPolygon& p) {
    p.Vertices.assign(static_cast<size_t>(n), TVertex{});
    TCoordinateWalk walk(line);
    bool reported = false;
    std::optional<double> xyz[3];
    for (TVertex& v : p.Vertices) {
      walk.Next(xyz);
      double* target[3] = {&v.X, &v.Y, &v.Z};
      for (int k = 0; k < 3; ++k) {
        *target[k] = xyz[k].value_or(0.0);
        if (!xyz[k] && !reported) {
          // One problem for the line, for its first coordinate missing.
          if (!Problem(kCoordinatePiece, line)) return false;
          reported = true;
        }
      }
    }
    const int32_t m = CountColorValues(line);
    double* color[4] = {&p.R, &p.G, &p.B, &p.Alpha};
    for (int k = 1; k <= 4; ++k) {
      double value = 1.0;
      if (k <= m) {
        const auto field = ColorFieldOf(line, k, m);
        if (!field && !Problem(kColorPiece, line)) return false;
        value = field.value_or(0.0);
      }
      *color[k - 1] = value;
    }
    p.Normal = n >= 3 ? PolygonNormal(p.Vertices) : TVertex{};
    return true;
  }

  const std::string& fileName_;
  TPolygonTextFileData& out_;
  TNormalizedLine line_;  // the line being read, kept for its capacity
  size_t lines_ = 0;      // non-empty lines of the first pass
  size_t polygons_ = 0;   // of them, those whose count is 3 or more
  int64_t budgetBase_;    // the budget's fixed part
  int64_t budget_ = 0;    // bytes the polygons may take
  int64_t used_ = 0;      // bytes they take so far
};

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

bool WritePolygonText(std::FILE* out, const TPolygonList& polygons) {
  std::string line;
  for (const TPolygon& p : polygons) {
    line = PolygonTextLine(p);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || std::ferror(out)) {
      return false;
    }
  }
  return true;
}

void NormalizeLine(std::string& line) {
  TNormalizedLine normalized;
  normalized.Add(line);
  line = normalized.Finish();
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

std::string ValueDialogText(const std::string& fileName, const char* piece,
                            const std::string& line) {
  std::string text = "Fehler in Datei " + fileName + piece + "\"";
  if (line.size() > kDialogLineCharacters) {
    text.append(line, 0, kDialogLineCharacters);
    text += "\u2026";
  } else {
    text += line;
  }
  return text + "\" nicht extrahiert werden!";
}

int64_t PolygonTextMemoryBudget(int64_t fileSize, int64_t base) {
  constexpr int64_t kPerByte = 7;
  return base + kPerByte * fileSize;
}

TPolygonTextFileData DecodePolygonText(const std::string& fileName, const TPassOpener& openPass,
                                       int64_t budgetBase) {
  const auto open = [&](int pass) { return openPass ? openPass(pass) : TReadFile(fileName); };
  TPolygonTextFileData out;
  TPolygonTextDecoder decoder(fileName, out, budgetBase);
  try {
    bool ok = false;
    {
      TReadFile first = open(1);
      ok = decoder.CountLines(first);
    }
    if (ok) {
      TReadFile second = open(2);
      ok = decoder.FillPolygons(second);
    }
    out.ReadError = !ok;
  } catch (const std::exception&) {
    out.ReadError = true;  // a vertex list or the polygon list could not be had
    decoder.Failed("Speicher reicht nicht");
  }
  if (out.ReadError) TPolygonList().swap(out.Polygons);
  return out;
}
