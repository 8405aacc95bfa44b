/*
 * Tests the binary surface file. EncodeSurfaceFile and DecodeSurfaceFile work on a
 * TSurfaceFileData, while SaveSurfaceFile and LoadSurfaceFile move the program's globals
 * (CurrentPolynomial, MaxX/MaxY/MaxZ, ViewRotation, Polygons) through a file and report failures
 * in fake_.Errors. The offsets below follow one layout: a 4-byte little-endian text length L and
 * the text, three 4-byte maxima, three rows of three 8-byte doubles, and a 4-byte polygon count N.
 * Each polygon then has 48 bytes of normal and colour, an 8-byte alpha, a 4-byte vertex count K
 * and K vertices of three doubles.
 */
#include "commands/surface_file_commands.h"

#include "formats/surface_file.h"
#include "tests/unit/formats/file_test_support.h"
#include "tests/unit/commands/command_test.h"
#include "tests/inputs/polygons.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

/// A polygon with a stored normal that is not its vertices' (the file keeps
/// it bit for bit) and an alpha below 1.
TPolygon Polygon(TVertexList vertices, TVertex normal = {1, 2, 3}) {
  return test_inputs::PolygonWithNormal(std::move(vertices), normal, test_inputs::kPolygonColor,
                                        0.7);
}

TPolygon Triangle() { return test_inputs::ExampleTriangle(0.7); }

/// Bit-for-bit equality of doubles (NaN payloads and signed zeros count).
bool Same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
bool Same(const TVertex& a, const TVertex& b) {
  return Same(a.X, b.X) && Same(a.Y, b.Y) && Same(a.Z, b.Z);
}
void ExpectSamePolygons(const TPolygonList& a, const TPolygonList& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(Same(a[i].Normal, b[i].Normal)) << i;
    EXPECT_TRUE(Same(a[i].R, b[i].R) && Same(a[i].G, b[i].G) && Same(a[i].B, b[i].B) &&
                Same(a[i].Alpha, b[i].Alpha))
        << i;
    ASSERT_EQ(a[i].Vertices.size(), b[i].Vertices.size()) << i;
    for (size_t j = 0; j < a[i].Vertices.size(); ++j) {
      EXPECT_TRUE(Same(a[i].Vertices[j], b[i].Vertices[j])) << i << "/" << j;
    }
  }
}

// Writes v as four little-endian bytes of its two's-complement form, so -1 becomes four 0xFF
// bytes; used to overwrite a length or count inside encoded bytes.
void PutInt(std::string& bytes, size_t offset, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

class SurfaceFile : public CommandTest {
protected:
  std::string edit_ = "edit line before";
  // Loading hands the text it read to this setter; edit_ starting as "edit line before" shows
  // whether it was called.
  TEditLineSetter setEdit_ = [this](const std::string& t) { edit_ = t; };
};

TEST_F(SurfaceFile, StartUpStateIsTheFixtureByteForByte) {
  const std::string path = dir_.File("start.kvd");
  // The start-up state has text "max{0,x,y,z}" (12 bytes) and no polygons, so the file is 4 + 12 +
  // 12 + 72 + 4 = 104 bytes.
  SaveSurfaceFile(path);
  EXPECT_TRUE(fake_.Errors.empty());
  const std::string fixture = ReadBytes(KALV_FIXTURES "/startup.kvd");
  ASSERT_EQ(fixture.size(), 104u);
  EXPECT_EQ(ReadBytes(path), fixture);
}

TEST_F(SurfaceFile, RecordSizesAndFieldOffsets) {
  TSurfaceFileData data;
  data.Text = "t";
  data.Polygons = {Triangle()};
  std::string bytes = EncodeSurfaceFile(data);
  // Text "t" gives 4 + 1 + 12 + 72 + 4 = 93 header bytes, and a triangle record is 48 + 8 + 4 + 3
  // × 24 = 132 bytes.
  EXPECT_EQ(bytes.size(), 93u + 132u);
  data.Polygons.push_back(Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  bytes = EncodeSurfaceFile(data);
  // A quadrilateral holds one more vertex: 132 + 24 = 156.
  EXPECT_EQ(bytes.size(), 93u + 132u + 156u);
  // The first record: normal X at 93, alpha at 93 + 48, K at 93 + 56.
  double normalX;
  std::memcpy(&normalX, bytes.data() + 93, 8);
  EXPECT_EQ(normalX, 200.0);
  double alpha;
  std::memcpy(&alpha, bytes.data() + 93 + 48, 8);
  EXPECT_EQ(alpha, 0.7);
  // K is the triangle's vertex count 3, stored as a little-endian int.
  EXPECT_EQ(bytes.substr(93 + 56, 4), std::string("\x03\0\0\0", 4));
}

TEST_F(SurfaceFile, RoundTripIsBitForBit) {
  // Non-ASCII bytes in the text must come back unchanged.
  CurrentPolynomial = "max{2x+1/2,y,\xC3\xA4}";
  MaxX = -3;
  MaxY = 0;
  MaxZ = 2147483647;
  // Signed zero, extreme magnitudes, NaN and infinity check that doubles are stored by bit
  // pattern.
  ViewRotation[0] = {0.1, -0.0, 1e-300};
  ViewRotation[1] = {std::numeric_limits<double>::quiet_NaN(), 2, 3};
  ViewRotation[2] = {-std::numeric_limits<double>::infinity(), 5e-324, 1 / 3.0};
  Polygons = {Triangle(),
              Polygon({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-0.0, 1e308, -1e-308}}, {0, 0, 0})};
  Polygons[1].R = 7.5;  // colours are not limited to 0..1
  Polygons[1].Alpha = -1;
  const TPolygonList saved = Polygons;
  const TVertex rotation[3] = {ViewRotation[0], ViewRotation[1], ViewRotation[2]};
  const std::string path = dir_.File("round.KVD");
  SaveSurfaceFile(path);

  // Every stored value is overwritten first, so the checks below pass only if the load restored
  // them.
  Polygons.clear();
  CurrentPolynomial = "other";
  MaxX = MaxY = MaxZ = 40;
  ViewRotation[0] = ViewRotation[1] = ViewRotation[2] = {};
  Zoom = -77;
  LoadSurfaceFile(path, setEdit_);

  EXPECT_TRUE(fake_.Errors.empty());
  ExpectSamePolygons(Polygons, saved);
  EXPECT_EQ(CurrentPolynomial, "max{2x+1/2,y,\xC3\xA4}");
  // The loaded text is also handed to the edit line.
  EXPECT_EQ(edit_, CurrentPolynomial);
  EXPECT_EQ(MaxX, -3);
  EXPECT_EQ(MaxY, 0);
  EXPECT_EQ(MaxZ, 2147483647);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Same(ViewRotation[k], rotation[k])) << k;
  EXPECT_EQ(Zoom, -77);  // not stored
}

TEST_F(SurfaceFile, EmptyTextNoPolygonsAndTrailingBytesLoad) {
  TSurfaceFileData data;
  data.MaxX = 1;
  data.MaxY = 2;
  data.MaxZ = 3;
  data.Rotation[0] = {0, 1, 0};
  const std::string path = dir_.File("leer");
  // Bytes after the last record are ignored, and a name without an extension loads as well.
  WriteBytes(path, EncodeSurfaceFile(data) + "trailing garbage");
  Polygons = {};
  LoadSurfaceFile(path, setEdit_);
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_TRUE(Polygons.empty());
  EXPECT_EQ(CurrentPolynomial, "");
  EXPECT_EQ(edit_, "");
  EXPECT_EQ(MaxY, 2);
  EXPECT_EQ(ViewRotation[0].Y, 1.0);
}

TEST_F(SurfaceFile, TruncatedHeadKeepsEachFieldReadWhole) {
  TSurfaceFileData data;
  data.Text = "abc";
  data.MaxX = 5;
  data.MaxY = 6;
  data.MaxZ = 7;
  data.Rotation[0] = {0, 1, 0};
  data.Rotation[1] = {1, 0, 0};
  data.Rotation[2] = {0, 0, -1};
  const std::string whole = EncodeSurfaceFile(data);
  // Fields whole in a file cut after Size bytes: MaxX, MaxY, MaxZ, rows.
  struct TCut {
    size_t Size;
    int Fields;
  };
  // For text "abc" the fields end at byte 7 (text), at 11, 15 and 19 (maxima) and at 43, 67 and 91
  // (rotation rows). A cut one byte short of an end, such as 42, leaves that field unread.
  for (const TCut cut :
       {TCut{7, 0}, TCut{10, 0}, TCut{11, 1}, TCut{13, 1}, TCut{15, 2}, TCut{19, 3}, TCut{42, 3},
        TCut{43, 4}, TCut{67, 5}, TCut{90, 5}, TCut{91, 6}}) {
    // Each cut starts from the default state (maxima 40, row 3 Z equal to 1), so fields that were
    // not read can be recognised.
    ResetProgramState();
    fake_.Errors.clear();
    const std::string path = dir_.File("cut.kvd");
    WriteBytes(path, whole.substr(0, cut.Size));
    LoadSurfaceFile(path, setEdit_);
    // Every cut file gives exactly one read error, however many fields were applied before the
    // cut.
    EXPECT_EQ(fake_.Errors.size(), 1u) << cut.Size;
    EXPECT_EQ(CurrentPolynomial, "abc") << cut.Size;
    EXPECT_EQ(MaxX, cut.Fields >= 1 ? 5 : 40) << cut.Size;
    EXPECT_EQ(MaxY, cut.Fields >= 2 ? 6 : 40) << cut.Size;
    EXPECT_EQ(MaxZ, cut.Fields >= 3 ? 7 : 40) << cut.Size;
    EXPECT_EQ(ViewRotation[0].Y, cut.Fields >= 4 ? 1.0 : 0.0) << cut.Size;
    EXPECT_EQ(ViewRotation[1].X, cut.Fields >= 5 ? 1.0 : 0.0) << cut.Size;
    EXPECT_EQ(ViewRotation[2].Z, cut.Fields >= 6 ? -1.0 : 1.0) << cut.Size;
  }
}

struct TBadCount {
  const char* What;
  size_t Offset;  // in a file with text "abc" and one triangle
  int32_t Value;
  // The last stage the decoder completed before it met the bad value.
  TSurfaceFileStage Stage;
};

// Lets gtest print a parameter by its What text.
void PrintTo(const TBadCount& c, std::ostream* os) { *os << c.What; }

class SurfaceFileCounts : public SurfaceFile, public testing::WithParamInterface<TBadCount> {};

TEST_P(SurfaceFileCounts, BadCountEndsInReadErrorKeepingFieldsReadBefore) {
  const TBadCount& c = GetParam();
  TSurfaceFileData data;
  data.Text = "abc";
  data.MaxX = 5;
  data.Rotation[2] = {0, 0, -1};
  data.Polygons = {Triangle()};
  std::string bytes = EncodeSurfaceFile(data);
  // The file keeps its length; only the one count is wrong.
  PutInt(bytes, c.Offset, c.Value);
  TSurfaceFileData out;
  EXPECT_EQ(DecodeSurfaceFile(bytes, out), c.Stage);
  // A failed decode hands out no partial polygon list.
  EXPECT_TRUE(out.Polygons.empty());

  const std::string path = dir_.File("bad.kvd");
  WriteBytes(path, bytes);
  LoadSurfaceFile(path, setEdit_);
  ASSERT_EQ(fake_.Errors.size(), 1u);
  EXPECT_EQ(fake_.Errors[0], "Beim Lesen aus Datei \"" + path + "\" ist ein Fehler aufgetreten.");
  EXPECT_TRUE(Polygons.empty());
  // Only the fields of the stages reached are applied to the program state.
  const bool textRead = c.Stage >= TSurfaceFileStage::Text;
  EXPECT_EQ(CurrentPolynomial, textRead ? "abc" : "max{0,x,y,z}");
  EXPECT_EQ(edit_, textRead ? "abc" : "edit line before");
  EXPECT_EQ(ViewRotation[2].Z, c.Stage >= TSurfaceFileStage::RotationRow3 ? -1.0 : 1.0);
  EXPECT_EQ(MaxX, c.Stage >= TSurfaceFileStage::MaxZ ? 5 : 40);
}

// Offset 0 is L; 91 is N, after 4 + 3 + 12 + 72 header bytes; 95 + 56 is the triangle's K, in the
// record that starts after the 4-byte N. K of 0, 1 or 2 fails even though the bytes are there, and
// N of 2 or K of 4 asks for bytes the file lacks.
INSTANTIATE_TEST_SUITE_P(
    Counts, SurfaceFileCounts,
    testing::Values(TBadCount{"negative L", 0, -1, TSurfaceFileStage::Nothing},
                    TBadCount{"L past the end", 0, 2147483647, TSurfaceFileStage::Nothing},
                    TBadCount{"negative N", 91, -1, TSurfaceFileStage::RotationRow3},
                    TBadCount{"huge N", 91, 2147483647, TSurfaceFileStage::RotationRow3},
                    TBadCount{"N one too many", 91, 2, TSurfaceFileStage::RotationRow3},
                    TBadCount{"K 0", 95 + 56, 0, TSurfaceFileStage::RotationRow3},
                    TBadCount{"K 1", 95 + 56, 1, TSurfaceFileStage::RotationRow3},
                    TBadCount{"K 2", 95 + 56, 2, TSurfaceFileStage::RotationRow3},
                    TBadCount{"negative K", 95 + 56, -3, TSurfaceFileStage::RotationRow3},
                    TBadCount{"huge K", 95 + 56, 2147483647, TSurfaceFileStage::RotationRow3},
                    TBadCount{"K one too many", 95 + 56, 4, TSurfaceFileStage::RotationRow3}),
    [](const testing::TestParamInfo<TBadCount>& info) {
      // Spaces become underscores because gtest parameter names may hold only letters, digits and
      // underscores.
      std::string name = info.param.What;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(SurfaceFile, UnopenableNamesAreReadErrors) {
  // A missing file and a directory both fail to open.
  for (const std::string& name : {dir_.File("fehlt.kvd"), dir_.Path().string()}) {
    fake_.Errors.clear();
    // A failed open still clears the polygons but leaves the text and the edit line untouched.
    Polygons = {Triangle()};
    LoadSurfaceFile(name, setEdit_);
    ASSERT_EQ(fake_.Errors.size(), 1u) << name;
    EXPECT_EQ(fake_.Errors[0], "Beim Lesen aus Datei \"" + name + "\" ist ein Fehler aufgetreten.");
    EXPECT_TRUE(Polygons.empty());
    EXPECT_EQ(edit_, "edit line before");
    EXPECT_EQ(CurrentPolynomial, "max{0,x,y,z}");
  }
}

TEST_F(SurfaceFile, WriteErrorKeepsTheOldFileAndState) {
  const std::string path = dir_.File("alt.kvd");
  WriteBytes(path, "old file");
  Polygons = {Triangle()};
  // The parent directory does not exist, so the file cannot be created.
  SaveSurfaceFile(dir_.File("fehlt/neu.kvd"));
  ASSERT_EQ(fake_.Errors.size(), 1u);
  EXPECT_EQ(fake_.Errors[0], "Beim Schreiben in Datei \"" + dir_.File("fehlt/neu.kvd") +
                                 "\" ist ein Fehler aufgetreten.");
  std::filesystem::create_directory(dir_.File("ordner"));
  // A directory cannot be written as a file.
  SaveSurfaceFile(dir_.File("ordner"));
  EXPECT_EQ(fake_.Errors.size(), 2u);
  // Neither failure touched the other file or the polygons.
  EXPECT_EQ(ReadBytes(path), "old file");
  EXPECT_EQ(Polygons.size(), 1u);
}

TEST_F(SurfaceFile, FailedWriteInTheMiddleKeepsTheOldFile) {
  const std::string path = dir_.File("alt.kvd");
  WriteBytes(path, "old file");
  // 1000 triangle records take 132000 bytes, far past the 8192-byte limit, so the write fails
  // partway through.
  Polygons.assign(1000, Triangle());
  {
    TFileSizeLimit limit(8192);
    SaveSurfaceFile(path);
  }
  ASSERT_EQ(fake_.Errors.size(), 1u);
  // The old contents survive, and the count below shows that no other file was left in the
  // directory.
  EXPECT_EQ(ReadBytes(path), "old file");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
