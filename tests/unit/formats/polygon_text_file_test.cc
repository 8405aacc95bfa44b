#include "formats/polygon_text_file.h"
#include "formats/text_number.h"

#include "file_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <vector>

namespace {

TPolygon Polygon(TVertexList vertices, double r = 0.6, double g = 0.5, double b = 1.0) {
  TPolygon p;
  p.Vertices = std::move(vertices);
  p.R = r;
  p.G = g;
  p.B = b;
  return p;
}

class PolygonText : public FileTest {
protected:
  /// Loads Contents from a fresh file; returns the file's name.
  std::string Load(const std::string& contents, const std::string& name = "p.txt") {
    const std::string path = dir_.File(name);
    WriteBytes(path, contents);
    Polygons.clear();
    LoadTXT(path, setEdit_);
    return path;
  }
  std::string CoordinateError(const std::string& path, const std::string& line) const {
    return "Fehler in Datei " + path + ": Eckpunktkoordinaten konnte aus \"" + line +
           "\" nicht extrahiert werden!";
  }
  std::string edit_ = "before";
  TEditLineSetter setEdit_ = [this](const std::string& t) { edit_ = t; };
};

TEST_F(PolygonText, WriterLineOfTheExampleTriangle) {
  EXPECT_EQ(PolygonTextLine(Polygon({{20, 0, 10}, {0, 20, 10}, {0, 0, 20}})),
            "3; <20.0000000000000000; 0.0000000000000000; 10.0000000000000000>; "
            "<0.0000000000000000; 20.0000000000000000; 10.0000000000000000>; "
            "<0.0000000000000000; 0.0000000000000000; 20.0000000000000000>; "
            "0.6000000000000000; 0.5000000000000000; 1.0000000000000000");
  EXPECT_EQ(PolygonTextLine(Polygon({}, -0.0, 1, 2)),
            "0; -0.0000000000000000; 1.0000000000000000; 2.0000000000000000");
}

TEST_F(PolygonText, ExportWritesOneLineEachAndEmptyGivesZeroBytes) {
  const std::string path = dir_.File("out.txt");
  ExportTXT(path);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ReadBytes(path), "");
  Polygons = {Polygon({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})};
  ExportTXT(path);
  const std::string text = ReadBytes(path);
  EXPECT_EQ(text, PolygonTextLine(Polygons[0]) + "\n" + PolygonTextLine(Polygons[1]) + "\n");
  EXPECT_TRUE(fake_.Errors.empty());
}

TEST_F(PolygonText, RoundTripKeepsSixteenDigitsAndRecomputesNormals) {
  Polygons = {Polygon({{1.0 / 3, -2.0 / 3, 12.345}, {123.456789, 0.1, -7.25}, {-0.0, 1e-17, 5}},
                      0.25, 0.125, 0.7),
              Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})};
  Polygons[0].Alpha = 0.3;
  Polygons[0].Normal = {9, 9, 9};
  const TPolygonList saved = Polygons;
  const std::string path = dir_.File("rund.TXT");
  ExportTXT(path);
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
        EXPECT_NEAR(x, y, std::max(1.0, std::fabs(y)) * 1e-15);
      }
    }
    EXPECT_EQ(Polygons[i].R, saved[i].R);
    EXPECT_EQ(Polygons[i].Alpha, 1.0);
  }
  EXPECT_EQ(FormatTextNumber(Polygons[0].Vertices[1].X, 16), "123.4567890000000000");
  EXPECT_EQ(Polygons[0].Vertices[0].X, 0.3333333333333333);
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

struct TNormCase {
  const char* Raw;
  const char* Normalized;
};

class NormalizeLineCase : public testing::TestWithParam<TNormCase> {};

TEST_P(NormalizeLineCase, KeepsOnlyNumberCharacters) {
  std::string line = GetParam().Raw;
  NormalizeLine(line);
  EXPECT_EQ(line, GetParam().Normalized);
}

INSTANTIATE_TEST_SUITE_P(Table, NormalizeLineCase, testing::Values(
    TNormCase{"3; <1,5; 2; 3>; 1", "3;<1;5;2;3>;1"},
    TNormCase{" \t3 ;\t< 1.5e3 ; 2E10 ; 1e-5 > ;", "3;<1.53;210;1-5>"},
    TNormCase{"x;;", ";"},
    TNormCase{"1;;", "1;"},
    TNormCase{";", ""},
    TNormCase{"Eckpunkte \"gr\xC3\xBC\xC3\x9F\" [ok] {x}", ""},
    TNormCase{"+3;(4)", "+3;4"},
    TNormCase{"", ""}));

TEST(PolygonTextNumbers, NumberAndCountTexts) {
  EXPECT_EQ(ParseNumberText("1.5"), 1.5);
  EXPECT_EQ(ParseNumberText("+2"), 2.0);
  EXPECT_EQ(ParseNumberText("-.5"), -0.5);
  EXPECT_EQ(ParseNumberText("5."), 5.0);
  EXPECT_TRUE(std::signbit(*ParseNumberText("-0")));
  EXPECT_EQ(ParseNumberText("0.1"), 0.1);
  EXPECT_EQ(ParseNumberText("0." + std::string(400, '0') + "1"), 0.0);
  for (const char* bad : {"", "+", "-", ".", "1-5", "1.2.3", "--1", "1+", "<1", "1;"}) {
    EXPECT_FALSE(ParseNumberText(bad)) << bad;
  }
  EXPECT_FALSE(ParseNumberText("1" + std::string(400, '0')));
  EXPECT_EQ(ParseCountText("+3"), 3);
  EXPECT_EQ(ParseCountText("-2147483648"), -2147483648LL);
  EXPECT_FALSE(ParseCountText("2147483648"));
  EXPECT_FALSE(ParseCountText("3.0"));
  EXPECT_FALSE(ParseCountText(""));
}

TEST(PolygonTextFields, ColourFieldsCountFromTheLastBracket) {
  TScopedFakeDialogs dialogs;
  const std::string twoOfThree = "2;<0;0;0>;<1;0;0>;<0;1;7>;0.2;0.4;0.6";
  EXPECT_EQ(ReadVertexCount(twoOfThree, "f"), 2);
  EXPECT_EQ(ReadVertexCoordinate(twoOfThree, 2, 1, "f"), 1.0);
  EXPECT_EQ(ReadVertexCoordinate(twoOfThree, 3, 3, "f"), 7.0);
  EXPECT_EQ(CountColorValues(twoOfThree), 3);
  EXPECT_EQ(ReadColorValue(twoOfThree, 1, 3, "f"), 0.2);
  EXPECT_EQ(ReadColorValue(twoOfThree, 3, 3, "f"), 0.6);
  EXPECT_EQ(ReadColorValue(twoOfThree, 4, 3, "f"), 1.0);
  // Without ">" the ";" after the first character count.
  EXPECT_EQ(CountColorValues("5;6;7"), 2);
  EXPECT_EQ(CountColorValues(";6;7"), 1);
  // A line that ended in ";;" keeps one ";", which shifts the fields.
  const std::string doubled = "3;<0;0;0>;<1;0;0>;<0;1;7>;0.6;0.5;1.0;";
  EXPECT_EQ(CountColorValues(doubled), 4);
  EXPECT_EQ(ReadColorValue(doubled, 4, 4, "f"), 1.0);
  EXPECT_EQ(ReadColorValue(doubled, 3, 4, "f"), 0.5);
  EXPECT_EQ(ReadColorValue(doubled, 2, 4, "f"), 0.6);
  EXPECT_TRUE(dialogs.Fake.Errors.empty());
  EXPECT_EQ(ReadColorValue(doubled, 1, 4, "f"), 0.0);  // the field "7>"
  ASSERT_EQ(dialogs.Fake.Errors.size(), 1u);
  EXPECT_EQ(dialogs.Fake.Errors[0],
            "Fehler in Datei f: Farbwert konnte aus \"" + doubled + "\" nicht extrahiert werden!");
  // A group with too few coordinates: the search runs on past its ">", and
  // the field found there ("<3") is no number.
  const std::string shortGroup = "3;<1;2>;<3;4;5>";
  EXPECT_EQ(ReadVertexCoordinate(shortGroup, 1, 2, "f"), 2.0);
  EXPECT_EQ(ReadVertexCoordinate(shortGroup, 1, 3, "f"), 0.0);
  EXPECT_EQ(ReadVertexCoordinate(shortGroup, 2, 3, "f"), 5.0);
  EXPECT_EQ(ReadVertexCoordinate("3;<1;", 1, 2, "f"), 0.0);  // ";" is the last character
  EXPECT_EQ(dialogs.Fake.Errors.size(), 3u);
}

/// One line of a file, what it gives and which dialogs it shows.
struct TLineCase {
  const char* Name;
  const char* Raw;
  size_t Polygons;           // 1 when the line gives a polygon (three vertices or more)
  TVertexList Vertices;      // of that polygon
  double R, G, B, Alpha;
  std::string Dialogs;       // n: count, c: coordinate, f: colour, in order
};

class PolygonTextLineCase : public PolygonText, public testing::WithParamInterface<TLineCase> {};

TEST_P(PolygonTextLineCase, ReadsLikeThis) {
  const TLineCase& c = GetParam();
  const std::string path = Load(std::string(c.Raw) + "\n");
  std::string shown;
  for (const std::string& e : fake_.Errors) {
    if (e.find(": Anzahl der Eckpunkte konnte aus ") != std::string::npos) shown += 'n';
    else if (e.find(": Eckpunktkoordinaten konnte aus ") != std::string::npos) shown += 'c';
    else if (e.find(": Farbwert konnte aus ") != std::string::npos) shown += 'f';
    else shown += '?';
  }
  EXPECT_EQ(shown, c.Dialogs);
  ASSERT_EQ(Polygons.size(), c.Polygons);
  if (c.Polygons == 0) return;
  const TPolygon& p = Polygons[0];
  ASSERT_EQ(p.Vertices.size(), c.Vertices.size());
  for (size_t j = 0; j < c.Vertices.size(); ++j) {
    EXPECT_EQ(p.Vertices[j].X, c.Vertices[j].X) << j;
    EXPECT_EQ(p.Vertices[j].Y, c.Vertices[j].Y) << j;
    EXPECT_EQ(p.Vertices[j].Z, c.Vertices[j].Z) << j;
  }
  EXPECT_EQ(p.R, c.R);
  EXPECT_EQ(p.G, c.G);
  EXPECT_EQ(p.B, c.B);
  EXPECT_EQ(p.Alpha, c.Alpha);
}

const TVertexList kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 7}};

INSTANTIATE_TEST_SUITE_P(Lines, PolygonTextLineCase, testing::Values(
    TLineCase{"NoColour", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>", 1, kTriangle, 1, 1, 1, 1, ""},
    TLineCase{"NoColourTrailingSemicolon", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>;", 1, kTriangle, 1, 1, 1, 1, ""},
    TLineCase{"BlanksTabsAndCarriageReturn", " \t3 ;<0 ;0;\t0> ; < 1;0;0>;<0;1;7>;0.6 ; 0.5;1 \r", 1,
              kTriangle, 0.6, 0.5, 1, 1, ""},
    TLineCase{"FourthValueIsAlpha", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>; 0.2; 0.4; 0.6; 0.5", 1,
              kTriangle, 0.2, 0.4, 0.6, 0.5, ""},
    TLineCase{"FifthValueIgnored", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>; 0.2; 0.4; 0.6; 0.5; x9", 1,
              kTriangle, 0.2, 0.4, 0.6, 0.5, ""},
    TLineCase{"CommaIsASeparator", "3; <1,5; 2; 3>; <1; 0; 0>; <0; 1; 7>", 1,
              {{1, 5, 2}, {1, 0, 0}, {0, 1, 7}}, 1, 1, 1, 1, ""},
    TLineCase{"ExponentLettersVanish", "3; <1.5e3; 2E10; 1e-5>; <1; 0; 0>; <0; 1; 7>", 1,
              {{1.53, 210, 0}, {1, 0, 0}, {0, 1, 7}}, 1, 1, 1, 1, "c"},
    TLineCase{"CountWithPointIsNoCount", "3.0; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>", 0, {}, 0, 0, 0, 0, "n"},
    TLineCase{"PlusCount", "+3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>", 1, kTriangle, 1, 1, 1, 1, ""},
    TLineCase{"CountPastTheGroups", "4; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>", 1,
              {{0, 0, 0}, {1, 0, 0}, {0, 1, 7}, {0, 0, 0}}, 1, 1, 1, 1, "c"},
    TLineCase{"CountTwoIsDropped", "2; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>; 0.5", 0, {}, 0, 0, 0, 0, ""},
    TLineCase{"EmptyColourField", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>; ; 0.5; 1", 1, kTriangle, 0,
              0.5, 1, 1, "f"},
    TLineCase{"MissingGroups", "3; <0; 0; 5>", 1, {{0, 0, 5}, {0, 0, 0}, {0, 0, 0}}, 1, 1, 1, 1,
              "c"},
    TLineCase{"BadCoordinateThenMissingOnes", "3; <0; x; 5>; <1;0;0>", 1,
              {{0, 0, 5}, {1, 0, 0}, {0, 0, 0}}, 1, 1, 1, 1, "c"},
    TLineCase{"EveryKindOnce", "3; <0; 0; -> ; <1;0;0>; <0;1;0>; .; 0.5; +", 1,
              {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0, 0.5, 0, 1, "cff"},
    TLineCase{"CountOutOfRange", "2147483648; <0; 0; 0>", 0, {}, 0, 0, 0, 0, "n"},
    TLineCase{"NoSemicolonAtAll", "12345", 0, {}, 0, 0, 0, 0, "n"},
    TLineCase{"Quadrilateral", "4;<0;0;0>;<1;0;0>;<1;1;0>;<0;1;0>;0.1;0.2;0.3", 1,
              {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0.1, 0.2, 0.3, 1, ""}),
    [](const testing::TestParamInfo<TLineCase>& info) { return std::string(info.param.Name); });

TEST_F(PolygonText, EveryDialogShowsTheNormalisedLine) {
  // Six coordinates are missing (second and third vertex): one dialog for
  // the line, with the text of the first.
  const std::string path = Load("3; <0; 0; 0>\n");
  ASSERT_EQ(fake_.Errors.size(), 1u);
  EXPECT_EQ(fake_.Errors[0], CoordinateError(path, "3;<0;0;0>"));
}

TEST_F(PolygonText, DialogsQuoteAtMostTwoHundredCharacters) {
  // 200 characters are quoted whole; one more is cut, with "…" after it.
  const std::string exact = "3;<" + std::string(196, '1') + ">";
  const std::string longer = "3;<" + std::string(197, '1') + ">";
  const std::string path = Load(exact + "\n" + longer + "\n");
  ASSERT_EQ(fake_.Errors.size(), 2u);
  EXPECT_EQ(fake_.Errors[0], CoordinateError(path, exact));
  EXPECT_EQ(fake_.Errors[1], CoordinateError(path, longer.substr(0, 200) + "\u2026"));
}

TEST_F(PolygonText, CountAndColourDialogTexts) {
  const std::string path = Load("drei; <0;0;0>; <1;0;0>; <0;1;0>; 1\n3;<0;0;0>;<1;0;0>;<0;1;0>;-;1\n");
  ASSERT_EQ(fake_.Errors.size(), 2u);
  EXPECT_EQ(fake_.Errors[0], "Fehler in Datei " + path +
                                 ": Anzahl der Eckpunkte konnte aus \";<0;0;0>;<1;0;0>;<0;1;0>;1\" "
                                 "nicht extrahiert werden!");
  EXPECT_EQ(fake_.Errors[1], "Fehler in Datei " + path +
                                 ": Farbwert konnte aus \"3;<0;0;0>;<1;0;0>;<0;1;0>;-;1\" nicht "
                                 "extrahiert werden!");
  ASSERT_EQ(Polygons.size(), 1u);
  EXPECT_EQ(Polygons[0].R, 0.0);
  EXPECT_EQ(Polygons[0].G, 1.0);
}

TEST_F(PolygonText, SkipsEmptyLinesAndHeadingsWithEveryLineEnd) {
  Load("Polygonliste\r\n\r\n   \t\n3;<0;0;0>;<1;0;0>;<0;1;7>\r3;<0;0;0>;<2;0;0>;<0;2;0>;0.5\n\n"
       "3;<0;0;0>;<3;0;0>;<0;3;0>");
  EXPECT_TRUE(fake_.Errors.empty());
  ASSERT_EQ(Polygons.size(), 3u);
  EXPECT_EQ(Polygons[0].Vertices[2].Z, 7.0);
  EXPECT_EQ(Polygons[1].Vertices[1].X, 2.0);
  EXPECT_EQ(Polygons[1].R, 0.5);
  EXPECT_EQ(Polygons[1].G, 1.0);
  EXPECT_EQ(Polygons[2].Vertices[2].Y, 3.0);
}

TEST_F(PolygonText, ShortLinesAreDroppedBetweenOthers) {
  Load("3;<0;0;0>;<1;0;0>;<0;1;0>\n2;<0;0;0>;<1;0;0>\n0;\n3;<0;0;0>;<2;0;0>;<0;2;0>\n");
  ASSERT_EQ(Polygons.size(), 2u);
  EXPECT_EQ(Polygons[1].Vertices[1].X, 2.0);
}

TEST_F(PolygonText, EmptyFileGivesNoPolygonsAndNoDialog) {
  ViewRotation[2] = {1, 1, 1};
  Load("");
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_TRUE(Polygons.empty());
  EXPECT_EQ(edit_, " *** unbekannt ***");
  EXPECT_EQ(ViewRotation[2].X, 0.0);
}

TEST_F(PolygonText, DecodeGivesTheDialogsInOrderAndChangesNothing) {
  const std::string path = dir_.File("d.txt");
  WriteBytes(path, "x;1\n3;<0;0;0>;<1;0;0>;<0;1;0>;-\n3;<0;0;0>\n-1;<0;0;0>\n3;<0;0;0>;<1;0;0>;<0;1;0>\n");
  CurrentPolynomial = "max{x,y}";
  const TPolygonTextFileData data = DecodePolygonText(path);
  EXPECT_TRUE(data.ReadError);
  EXPECT_TRUE(data.Polygons.empty());
  ASSERT_EQ(data.Dialogs.size(), 3u);
  EXPECT_EQ(data.Dialogs[0], "Fehler in Datei " + path +
                                 ": Anzahl der Eckpunkte konnte aus \";1\" nicht extrahiert werden!");
  EXPECT_EQ(data.Dialogs[1], "Fehler in Datei " + path +
                                 ": Farbwert konnte aus \"3;<0;0;0>;<1;0;0>;<0;1;0>;-\" nicht "
                                 "extrahiert werden!");
  EXPECT_EQ(data.Dialogs[2], CoordinateError(path, "3;<0;0;0>"));
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_EQ(CurrentPolynomial, "max{x,y}");
  // The command shows them in that order, then the read error.
  LoadTXT(path, setEdit_);
  ASSERT_EQ(fake_.Errors.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(fake_.Errors.begin(), fake_.Errors.begin() + 3), data.Dialogs);
  EXPECT_EQ(fake_.Errors[3], "Beim Lesen aus Datei \"" + path + "\" ist ein Fehler aufgetreten.");
}

TEST_F(PolygonText, ReadErrorsLeaveNoPolygons) {
  const std::string missing = dir_.File("fehlt.txt");
  Polygons = {Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})};
  ViewRotation[0] = {0, 0, 1};
  LoadTXT(missing, setEdit_);
  ASSERT_EQ(fake_.Errors.size(), 1u);
  EXPECT_EQ(fake_.Errors[0], "Beim Lesen aus Datei \"" + missing + "\" ist ein Fehler aufgetreten.");
  EXPECT_TRUE(Polygons.empty());
  EXPECT_EQ(CurrentPolynomial, " *** unbekannt ***");
  EXPECT_EQ(edit_, " *** unbekannt ***");
  EXPECT_EQ(ViewRotation[0].X, 1.0);

  // A negative count stops the reader; so does a count that no line of its
  // length could hold (its vertex list is never allocated).
  for (const char* text : {"3;<0;0;0>;<1;0;0>;<0;1;0>\n-3;<0;0;0>\n",
                           "2147483647;<1;2;3>;0.5\n"}) {
    fake_.Errors.clear();
    const std::string path = Load(text);
    ASSERT_EQ(fake_.Errors.size(), 1u) << text;
    EXPECT_EQ(fake_.Errors[0], "Beim Lesen aus Datei \"" + path + "\" ist ein Fehler aufgetreten.");
    EXPECT_TRUE(Polygons.empty());
  }
}

TEST_F(PolygonText, SecondPassFindingFewerLinesKeepsWhatItFilled) {
  // The file changes between the passes: three lines for the counting
  // pass, one for the reading pass.
  const std::string before = dir_.File("vorher.txt");
  const std::string after = dir_.File("nachher.txt");
  WriteBytes(before, "3;<0;0;0>;<1;0;0>;<0;1;0>\n3;<0;0;0>;<2;0;0>;<0;2;0>\n"
                     "3;<0;0;0>;<3;0;0>;<0;3;0>\n");
  WriteBytes(after, "3;<0;0;0>;<5;0;0>;<0;5;0>\n");
  std::vector<int> passes;
  const TPolygonTextFileData data = DecodePolygonText(before, [&](int pass) {
    passes.push_back(pass);
    return TReadFile(pass == 1 ? before : after);
  });
  EXPECT_EQ(passes, (std::vector<int>{1, 2}));
  EXPECT_FALSE(data.ReadError);
  EXPECT_TRUE(data.Dialogs.empty());
  ASSERT_EQ(data.Polygons.size(), 1u);
  EXPECT_EQ(data.Polygons[0].Vertices[1].X, 5.0);
}

TEST_F(PolygonText, WriteErrorsKeepTheOldFile) {
  const std::string path = dir_.File("alt.txt");
  WriteBytes(path, "old");
  Polygons.assign(2000, Polygon({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  {
    TFileSizeLimit limit(8192);
    ExportTXT(path);
  }
  ExportTXT(dir_.File("fehlt/neu.txt"));
  ASSERT_EQ(fake_.Errors.size(), 2u);
  EXPECT_EQ(fake_.Errors[0], "Beim Schreiben in Datei \"" + path + "\" ist ein Fehler aufgetreten.");
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Polygons.size(), 2000u);
}

}  // namespace
