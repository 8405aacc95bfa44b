/*
 * Tests of the polygon text commands: ExportTXT writes one PolygonTextLine per polygon, and
 * LoadTXT reads such a file back into Polygons, sets the edit line and CurrentPolynomial to " ***
 * unbekannt ***" and shows each problem of the file as a dialog, with a read error last. The
 * fixture writes the given bytes to a fresh file in dir_, clears Polygons and loads it, and edit_
 * records what the load puts in the edit line. The two message helpers build the whole German
 * texts, so each test compares complete dialogs.
 */
#include "commands/polygon_text_commands.h"

#include "formats/polygon_text_file.h"
#include "formats/text_number.h"
#include "tests/unit/formats/file_test_support.h"
#include "tests/unit/commands/command_test.h"
#include "tests/inputs/polygons.h"

#include <cmath>
#include <vector>

namespace {

using test_inputs::PolygonOf;

class PolygonTextCommands : public CommandTest {
protected:
  /// Loads Contents from a fresh file; returns the file's name.
  std::string Load(const std::string& contents, const std::string& name = "p.txt") {
    const std::string path = dir_.File(name);
    WriteBytes(path, contents);
    // Cleared first, so a load that applies nothing shows as an empty list rather than the
    // polygons of an earlier test.
    Polygons.clear();
    LoadTXT(path, setEdit_);
    return path;
  }
  // Line is the file's line as written, without its newline, as in "3;<0;0;0>".
  std::string CoordinateError(const std::string& path, const std::string& line) const {
    return "Fehler in Datei " + path + ": Eckpunktkoordinaten konnte aus \"" + line +
           "\" nicht extrahiert werden!";
  }
  std::string ReadError(const std::string& path) const {
    return "Beim Lesen aus Datei \"" + path + "\" ist ein Fehler aufgetreten.";
  }
  std::string edit_ = "before";
  // edit_ starts as "before", so a check against " *** unbekannt ***" shows that the load really
  // called the setter.
  TEditLineSetter setEdit_ = [this](const std::string& t) { edit_ = t; };
};

TEST_F(PolygonTextCommands, ExportWritesOneLineEachAndEmptyGivesZeroBytes) {
  const std::string path = dir_.File("out.txt");
  // With no polygons the export still creates the file, with zero bytes.
  ExportTXT(path);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ReadBytes(path), "");
  Polygons = {PolygonOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
              PolygonOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})};
  ExportTXT(path);
  const std::string text = ReadBytes(path);
  EXPECT_EQ(text, PolygonTextLine(Polygons[0]) + "\n" + PolygonTextLine(Polygons[1]) + "\n");
  EXPECT_TRUE(fake_.Errors.empty());
}

TEST_F(PolygonTextCommands, RoundTripKeepsSixteenDigitsAndRecomputesNormals) {
  // The first polygon mixes thirds, a value far below the sixteenth digit and negative zero, with
  // a colour; Alpha and a wrong Normal are set so that the load can show neither is taken from the
  // file.
  Polygons = {PolygonOf({{1.0 / 3, -2.0 / 3, 12.345}, {123.456789, 0.1, -7.25}, {-0.0, 1e-17, 5}},
                        {0.25, 0.125, 0.7}),
              PolygonOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})};
  Polygons[0].Alpha = 0.3;
  Polygons[0].Normal = {9, 9, 9};
  const TPolygonList saved = Polygons;
  const std::string path = dir_.File("rund.TXT");
  ExportTXT(path);
  // A turned first row before the load; the load sets it back to X 1, Y 0.
  ViewRotation[0] = {0, 1, 0};
  Polygons.clear();
  LoadTXT(path, setEdit_);
  EXPECT_TRUE(fake_.Errors.empty());
  ASSERT_EQ(Polygons.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(Polygons[i].Vertices.size(), saved[i].Vertices.size());
    for (size_t j = 0; j < saved[i].Vertices.size(); ++j) {
      const TVertex& a = Polygons[i].Vertices[j];
      const TVertex& b = saved[i].Vertices[j];
      for (auto [x, y] : {std::pair{a.X, b.X}, {a.Y, b.Y}, {a.Z, b.Z}}) {
        // The tolerance is relative to the larger of 1 and |y|: for 123.456789 that is about
        // 1.2e-13, for 1e-17 it is 1e-15.
        EXPECT_NEAR(x, y, std::max(1.0, std::fabs(y)) * 1e-15);
      }
    }
    EXPECT_EQ(Polygons[i].R, saved[i].R);
    // Alpha is not in the file: every loaded polygon has Alpha 1.
    EXPECT_EQ(Polygons[i].Alpha, 1.0);
  }
  // Sixteen digits after the point, trailing zeros kept.
  EXPECT_EQ(FormatTextNumber(Polygons[0].Vertices[1].X, 16), "123.4567890000000000");
  EXPECT_EQ(Polygons[0].Vertices[0].X, 0.3333333333333333);
  // Negative zero keeps its sign through the file.
  EXPECT_TRUE(std::signbit(Polygons[0].Vertices[2].X));
  // (V2 - V1) x (V0 - V1) of the square's first three vertices.
  EXPECT_EQ(Polygons[1].Normal.X, 0);
  EXPECT_EQ(Polygons[1].Normal.Y, 0);
  EXPECT_EQ(Polygons[1].Normal.Z, 1);
  EXPECT_EQ(CurrentPolynomial, " *** unbekannt ***");
  EXPECT_EQ(edit_, " *** unbekannt ***");
  EXPECT_EQ(ViewRotation[0].X, 1.0);
  EXPECT_EQ(ViewRotation[0].Y, 0.0);
}

TEST_F(PolygonTextCommands, EmptyFileGivesNoPolygonsAndNoDialog) {
  ViewRotation[2] = {1, 1, 1};
  Load("");
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_TRUE(Polygons.empty());
  EXPECT_EQ(edit_, " *** unbekannt ***");
  EXPECT_EQ(ViewRotation[2].X, 0.0);
}

TEST_F(PolygonTextCommands, LoadShowsTheProblemsInOrderThenTheReadError) {
  const std::string path = dir_.File("d.txt");
  WriteBytes(
      path, "x;1\n3;<0;0;0>;<1;0;0>;<0;1;0>;-\n3;<0;0;0>\n-1;<0;0;0>\n3;<0;0;0>;<1;0;0>;<0;1;0>\n");
  CurrentPolynomial = "max{x,y}";
  // Decoding alone shows no dialog and leaves CurrentPolynomial as it was; only LoadTXT below
  // shows them.
  const TPolygonTextFileData data = DecodePolygonText(path);
  EXPECT_TRUE(data.ReadError);
  EXPECT_TRUE(data.Polygons.empty());
  ASSERT_EQ(data.Problems.size(), 3u);
  EXPECT_EQ(data.Problems[2], CoordinateError(path, "3;<0;0;0>"));
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_EQ(CurrentPolynomial, "max{x,y}");
  // The command shows them in that order, then the read error.
  LoadTXT(path, setEdit_);
  ASSERT_EQ(fake_.Errors.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(fake_.Errors.begin(), fake_.Errors.begin() + 3),
            data.Problems);
  EXPECT_EQ(fake_.Errors[3], "Beim Lesen aus Datei \"" + path + "\" ist ein Fehler aufgetreten.");
}

TEST_F(PolygonTextCommands, ReadErrorsLeaveNoPolygons) {
  // A file that does not exist gives one read error and drops the polygons loaded before.
  const std::string missing = dir_.File("fehlt.txt");
  Polygons = {PolygonOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})};
  ViewRotation[0] = {0, 0, 1};
  LoadTXT(missing, setEdit_);
  ASSERT_EQ(fake_.Errors.size(), 1u);
  EXPECT_EQ(fake_.Errors[0],
            "Beim Lesen aus Datei \"" + missing + "\" ist ein Fehler aufgetreten.");
  EXPECT_TRUE(Polygons.empty());
  EXPECT_EQ(CurrentPolynomial, " *** unbekannt ***");
  EXPECT_EQ(edit_, " *** unbekannt ***");
  EXPECT_EQ(ViewRotation[0].X, 1.0);

  // A negative count stops the reader; so does a count whose vertex list
  // would go past the file's memory budget (it is never allocated).
  for (const char* text : {"3;<0;0;0>;<1;0;0>;<0;1;0>\n-3;<0;0;0>\n", "2147483647;<1;2;3>;0.5\n"}) {
    fake_.Errors.clear();
    const std::string path = Load(text);
    ASSERT_EQ(fake_.Errors.size(), 1u) << text;
    EXPECT_EQ(fake_.Errors[0], "Beim Lesen aus Datei \"" + path + "\" ist ein Fehler aufgetreten.");
    EXPECT_TRUE(Polygons.empty());
  }
}

TEST_F(PolygonTextCommands, WriteErrorsKeepTheOldFile) {
  const std::string path = dir_.File("alt.txt");
  WriteBytes(path, "old");
  // Two thousand lines come to more than the 8192 bytes the limit allows, so that write fails.
  Polygons.assign(2000, PolygonOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  {
    TFileSizeLimit limit(8192);
    ExportTXT(path);
  }
  // A folder that does not exist gives the second write error.
  ExportTXT(dir_.File("fehlt/neu.txt"));
  ASSERT_EQ(fake_.Errors.size(), 2u);
  EXPECT_EQ(fake_.Errors[0],
            "Beim Schreiben in Datei \"" + path + "\" ist ein Fehler aufgetreten.");
  // The failed write leaves the old bytes, not part of the new file.
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Polygons.size(), 2000u);
}

TEST_F(PolygonTextCommands, AFloodOfCountProblemsShowsTheCapThenTheReadError) {
  std::string text = "3;<0;0;0>;<1;0;0>;<0;1;0>\n";
  // Each "1" line is a vertex count the reader rejects; only kMaxValueProblems of those dialogs
  // are shown.
  for (int i = 0; i < 100000; ++i) text += "1\n";
  Polygons.clear();
  const std::string path = Load(text);
  // The cap plus one: the read error ends the list.
  ASSERT_EQ(fake_.Errors.size(), kMaxValueProblems + 1);
  for (size_t i = 0; i < kMaxValueProblems; ++i) {
    EXPECT_EQ(fake_.Errors[i],
              "Fehler in Datei " + path +
                  ": Anzahl der Eckpunkte konnte aus \"1\" nicht extrahiert werden!")
        << i;
  }
  EXPECT_EQ(fake_.Errors.back(), ReadError(path));
  EXPECT_TRUE(Polygons.empty()) << "nothing of the file is applied";
  EXPECT_EQ(edit_, " *** unbekannt ***");
}

TEST_F(PolygonTextCommands, CountPastItsGroupsLoadsWithOneDialog) {
  // A count of 12 with one coordinate group still gives a polygon of 12 vertices, the first from
  // the group and vertex 11 with X 0, and the next line loads as usual.
  const std::string path = Load("12;<1;2;3>\n3;<0;0;0>;<1;0;0>;<0;1;0>\n");
  ASSERT_EQ(fake_.Errors.size(), 1u);
  EXPECT_EQ(fake_.Errors[0], CoordinateError(path, "12;<1;2;3>"));
  ASSERT_EQ(Polygons.size(), 2u);
  EXPECT_EQ(Polygons[0].Vertices.size(), 12u);
  EXPECT_EQ(Polygons[0].Vertices[0].Y, 2.0);
  EXPECT_EQ(Polygons[0].Vertices[11].X, 0.0);
  EXPECT_EQ(Polygons[1].Vertices[1].X, 1.0);
}

}  // namespace
