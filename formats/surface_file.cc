/*
 * Encodes and decodes the binary surface file. Its fields are a length-prefixed text, three 32-bit
 * sizes, three rotation rows of three doubles, a polygon count and one record per polygon (normal,
 * colour, alpha, vertex count, vertices), all little-endian. TWriter appends fields to a string.
 * TReader takes them from a string view or from a TReadFile, and DecodeFields serves both.
 * Decoding returns the last stage that was read whole, so fields before a truncation stay usable.
 * Polygons are kept only when every record was read.
 */
#include "formats/surface_file.h"

#include <bit>
#include <cstring>

namespace {

/// Appends fixed-width little-endian fields, whatever the machine's order.
class TWriter {
public:
  explicit TWriter(std::string& out) : out_(out) {}
  void Int(int32_t v) { Bytes(static_cast<uint32_t>(v), 4); }
  // The double's 64 bits are written unchanged, least significant byte first.
  void Real(double v) { Bytes(std::bit_cast<uint64_t>(v), 8); }
  void Point(const TVertex& v) {
    Real(v.X);
    Real(v.Y);
    Real(v.Z);
  }

private:
  void Bytes(uint64_t v, int n) {
    // Byte i holds bits 8i to 8i+7, so Int(0x01020304) appends 04 03 02 01.
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::string& out_;
};

/// Takes fixed-width little-endian fields from the front of the file's
/// bytes: from memory, or streamed from an open file.
class TReader {
public:
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}
  explicit TReader(TReadFile& file) : file_(&file) {}
  /// Bytes not read yet (of a file: of the size it had when opened).
  int64_t UnreadBytes() const {
    return file_ != nullptr ? file_->UnreadBytes() : static_cast<int64_t>(bytes_.size() - pos_);
  }
  bool Int(int32_t& v) {
    uint64_t u;
    if (!Bytes(u, 4)) return false;
    // Going through uint32_t keeps the sign: bytes FF FF FF FF read as -1.
    v = static_cast<int32_t>(static_cast<uint32_t>(u));
    return true;
  }
  bool Real(double& v) {
    uint64_t u;
    if (!Bytes(u, 8)) return false;
    v = std::bit_cast<double>(u);
    return true;
  }
  bool Point(TVertex& v) { return Real(v.X) && Real(v.Y) && Real(v.Z); }
  bool Text(int32_t length, std::string& v) {
    // A negative length, or one longer than the bytes left, is refused before the resize, so a
    // damaged length cannot ask for a huge string.
    if (length < 0 || length > UnreadBytes()) return false;
    v.resize(static_cast<size_t>(length));
    return Take(v.data(), v.size());
  }

private:
  bool Take(char* out, size_t n) {
    if (file_ != nullptr) return file_->ReadExact(out, n);
    // A short buffer fails without moving pos_. A zero-length take skips memcpy.
    if (UnreadBytes() < static_cast<int64_t>(n)) return false;
    if (n != 0) std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool Bytes(uint64_t& v, int n) {
    unsigned char b[8];
    if (!Take(reinterpret_cast<char*>(b), static_cast<size_t>(n))) return false;
    v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return true;
  }
  std::string_view bytes_;
  size_t pos_ = 0;
  TReadFile* file_ = nullptr;
};

/// Reads the polygon records of Reader into Polygons (N announced).
bool DecodePolygons(TReader& reader, int32_t n, TPolygonList& polygons) {
  // Every record needs at least the bytes of a triangle.
  if (n < 0 || static_cast<int64_t>(n) * SurfaceRecordSize(3) > reader.UnreadBytes()) return false;
  // This point is reached only when n triangle records fit in the bytes left, so the resize stays
  // bounded by the input size.
  polygons.resize(static_cast<size_t>(n));
  for (TPolygon& p : polygons) {
    int32_t k = 0;
    if (!reader.Point(p.Normal) || !reader.Real(p.R) || !reader.Real(p.G) || !reader.Real(p.B) ||
        !reader.Real(p.Alpha) || !reader.Int(k)) {
      return false;
    }
    // Each vertex takes 24 bytes (three doubles). A count below three, or one past the bytes left,
    // fails the whole list.
    if (k < 3 || static_cast<int64_t>(k) * 24 > reader.UnreadBytes()) return false;
    p.Vertices.resize(static_cast<size_t>(k));
    for (TVertex& v : p.Vertices) {
      if (!reader.Point(v)) return false;
    }
  }
  return true;
}

/// Reads the fields of Reader into Out one by one (see DecodeSurfaceFile).
TSurfaceFileStage DecodeFields(TReader& reader, TSurfaceFileData& out) {
  out.Polygons.clear();
  int32_t length = 0;
  if (!reader.Int(length) || !reader.Text(length, out.Text)) return TSurfaceFileStage::Nothing;
  if (!reader.Int(out.MaxX)) return TSurfaceFileStage::Text;
  if (!reader.Int(out.MaxY)) return TSurfaceFileStage::MaxX;
  if (!reader.Int(out.MaxZ)) return TSurfaceFileStage::MaxY;
  if (!reader.Point(out.Rotation[0])) return TSurfaceFileStage::MaxZ;
  if (!reader.Point(out.Rotation[1])) return TSurfaceFileStage::RotationRow1;
  if (!reader.Point(out.Rotation[2])) return TSurfaceFileStage::RotationRow2;
  int32_t n = 0;
  if (!reader.Int(n) || !DecodePolygons(reader, n, out.Polygons)) {
    // Records read before a failure are dropped, so RotationRow3 always comes with an empty
    // Polygons.
    out.Polygons.clear();
    return TSurfaceFileStage::RotationRow3;
  }
  return TSurfaceFileStage::Complete;
}

}  // namespace

std::string EncodeSurfaceFile(const std::string& text, int32_t maxX, int32_t maxY, int32_t maxZ,
                              const TVertex (&rotation)[3], const TPolygonList& polygons) {
  // The 92 fixed bytes are the text length (4), three sizes (12), nine rotation doubles (72) and
  // the polygon count (4).
  size_t size = 92 + text.size();
  for (const TPolygon& p : polygons) {
    size += static_cast<size_t>(SurfaceRecordSize(static_cast<int64_t>(p.Vertices.size())));
  }
  std::string out;
  out.reserve(size);
  TWriter w(out);
  w.Int(static_cast<int32_t>(text.size()));
  out += text;
  w.Int(maxX);
  w.Int(maxY);
  w.Int(maxZ);
  for (const TVertex& row : rotation) w.Point(row);
  w.Int(static_cast<int32_t>(polygons.size()));
  for (const TPolygon& p : polygons) {
    w.Point(p.Normal);
    w.Real(p.R);
    w.Real(p.G);
    w.Real(p.B);
    w.Real(p.Alpha);
    w.Int(static_cast<int32_t>(p.Vertices.size()));
    for (const TVertex& v : p.Vertices) w.Point(v);
  }
  return out;
}

std::string EncodeSurfaceFile(const TSurfaceFileData& data) {
  return EncodeSurfaceFile(data.Text, data.MaxX, data.MaxY, data.MaxZ, data.Rotation,
                           data.Polygons);
}

TSurfaceFileStage DecodeSurfaceFile(std::string_view bytes, TSurfaceFileData& out) {
  TReader reader(bytes);
  return DecodeFields(reader, out);
}

TSurfaceFileStage DecodeSurfaceFile(TReadFile& file, TSurfaceFileData& out) {
  // Clearing here means a file that is not open also leaves Polygons empty, as every decode
  // failure does.
  out.Polygons.clear();
  if (!file.IsOpen()) return TSurfaceFileStage::Nothing;
  TReader reader(file);
  return DecodeFields(reader, out);
}
