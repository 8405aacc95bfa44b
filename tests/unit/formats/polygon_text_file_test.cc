/*
 * Tests the polygon text format both ways. The writer turns each polygon into one line: the vertex
 * count, <x; y; z> groups with 16 decimals and the colour, with semicolons between. The reader
 * normalises each line to number characters, reads count, vertices and colour, puts zero for
 * values it cannot read and lists a problem text for them. The tests also pin down the cap on
 * problems, the memory budget drawn from the file's size, and the reader's two passes, one
 * counting and one reading, each opening the file anew.
 */
#include "formats/polygon_text_file.h"

#include "tests/unit/formats/export_test_streams.h"
#include "tests/unit/formats/file_test_support.h"
#include "tests/inputs/polygons.h"

#include <cmath>
#include <ostream>
#include <vector>

namespace {

using test_inputs::PolygonOf;

// Gives each test files of its own in the temporary directory, and the exact problem texts the
// reader produces, so expectations compare whole messages including the file's path.
class PolygonText : public FileTest {
protected:
  /// Writes Contents as a fresh file; returns the file's name.
  std::string Path(const std::string& contents, const std::string& name = "p.txt") {
    const std::string path = dir_.File(name);
    WriteBytes(path, contents);
    return path;
  }
  /// Decodes Contents from a fresh file.
  TPolygonTextFileData Decode(const std::string& contents) {
    // Goes through a real file, so the decoder's size-based budget and line-end handling are
    // exercised as in use.
    return DecodePolygonText(Path(contents));
  }
  std::string CoordinateError(const std::string& path, const std::string& line) const {
    // The quoted line is the normalised one, as the tests below show, not the raw text of the
    // file.
    return "Fehler in Datei " + path + ": Eckpunktkoordinaten konnte aus \"" + line +
           "\" nicht extrahiert werden!";
  }
  std::string CountError(const std::string& path, const std::string& line) const {
    return "Fehler in Datei " + path + ": Anzahl der Eckpunkte konnte aus \"" + line +
           "\" nicht extrahiert werden!";
  }
};

TEST_F(PolygonText, WriterLineOfTheExampleTriangle) {
  // Count, three groups with 16 decimals each, then three colour values; no alpha is written.
  EXPECT_EQ(PolygonTextLine(PolygonOf({{20, 0, 10}, {0, 20, 10}, {0, 0, 20}})),
            "3; <20.0000000000000000; 0.0000000000000000; 10.0000000000000000>; "
            "<0.0000000000000000; 20.0000000000000000; 10.0000000000000000>; "
            "<0.0000000000000000; 0.0000000000000000; 20.0000000000000000>; "
            "0.6000000000000000; 0.5000000000000000; 1.0000000000000000");
  // No vertices give count 0 and the colour alone; -0.0 keeps its sign in the text.
  EXPECT_EQ(PolygonTextLine(PolygonOf({}, {-0.0, 1, 2})),
            "0; -0.0000000000000000; 1.0000000000000000; 2.0000000000000000");
}

TEST(PolygonTextWriter, WritesOneLineEachAndStopsAtTheFirstFailure) {
  const TPolygonList polygons = {PolygonOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
                                 PolygonOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})};
  TMemoryFile empty;
  // An empty list succeeds and writes no bytes at all, not even a line feed.
  EXPECT_TRUE(WritePolygonText(empty.Get(), {}));
  EXPECT_EQ(empty.Text(), "");
  TMemoryFile out;
  EXPECT_TRUE(WritePolygonText(out.Get(), polygons));
  const std::string full =
      PolygonTextLine(polygons[0]) + "\n" + PolygonTextLine(polygons[1]) + "\n";
  EXPECT_EQ(out.Text(), full);
  TFailingFile failing(full.size() / 2);
  // The file accepts half the bytes: the call returns false and the text holds exactly that first
  // half.
  EXPECT_FALSE(WritePolygonText(failing.Get(), polygons));
  EXPECT_EQ(failing.Text, full.substr(0, full.size() / 2));
}

TEST_F(PolygonText, WrittenFileReadsBackWithSixteenDigitsAndNewNormals) {
  TPolygonList polygons = {
      PolygonOf({{1.0 / 3, -2.0 / 3, 12.345}, {123.456789, 0.1, -7.25}, {-0.0, 1e-17, 5}},
                {0.25, 0.125, 0.7}),
      PolygonOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})};
  // Alpha and Normal are not part of a line: after the read Alpha is 1.0 and the normal is
  // computed from the vertices, not the 9, 9, 9 set here.
  polygons[0].Alpha = 0.3;
  polygons[0].Normal = {9, 9, 9};
  TMemoryFile out;
  ASSERT_TRUE(WritePolygonText(out.Get(), polygons));
  const TPolygonTextFileData data = Decode(out.Text());
  EXPECT_FALSE(data.ReadError);
  EXPECT_TRUE(data.Problems.empty());
  ASSERT_EQ(data.Polygons.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(data.Polygons[i].Vertices.size(), polygons[i].Vertices.size());
    for (size_t j = 0; j < polygons[i].Vertices.size(); ++j) {
      const TVertex& a = data.Polygons[i].Vertices[j];
      const TVertex& b = polygons[i].Vertices[j];
      for (auto [x, y] : {std::pair{a.X, b.X}, {a.Y, b.Y}, {a.Z, b.Z}}) {
        // Relative tolerance for large values, absolute below 1: 1e-17 is written as
        // 0.0000000000000000, reads back as 0 and stays within 1e-15.
        EXPECT_NEAR(x, y, std::max(1.0, std::fabs(y)) * 1e-15);
      }
    }
    EXPECT_EQ(data.Polygons[i].R, polygons[i].R);
    EXPECT_EQ(data.Polygons[i].Alpha, 1.0);
  }
  // Sixteen decimals are enough for 1/3 to read back as the very same double.
  EXPECT_EQ(data.Polygons[0].Vertices[0].X, 0.3333333333333333);
  EXPECT_TRUE(std::signbit(data.Polygons[0].Vertices[2].X));
  // (V2 - V1) x (V0 - V1) of the square's first three vertices.
  EXPECT_EQ(data.Polygons[1].Normal.X, 0);
  EXPECT_EQ(data.Polygons[1].Normal.Y, 0);
  // (0, 1, 0) × (-1, 0, 0) = (0, 0, 1).
  EXPECT_EQ(data.Polygons[1].Normal.Z, 1);
}

// One row of the NormalizeLine table: a test name, the raw line and the expected normalised text.
struct TNormCase {
  const char* Name;
  const char* Raw;
  const char* Normalized;
};

// Lets gtest print a case by its name rather than as bytes.
void PrintTo(const TNormCase& c, std::ostream* os) { *os << c.Name; }

class NormalizeLineCase : public testing::TestWithParam<TNormCase> {};

TEST_P(NormalizeLineCase, KeepsOnlyNumberCharacters) {
  std::string line = GetParam().Raw;
  NormalizeLine(line);
  EXPECT_EQ(line, GetParam().Normalized);
}

// Digits, signs, points, semicolons and angle brackets stay; a comma becomes a semicolon; blanks,
// letters (e and E too, so 1.5e3 becomes 1.53), quotes, other brackets and non-ASCII bytes go.
// Then one semicolon at the end is dropped, so 1;; keeps one and a lone ; leaves an empty line.
INSTANTIATE_TEST_SUITE_P(
    Table, NormalizeLineCase,
    testing::Values(TNormCase{"CommaBecomesSemicolon", "3; <1,5; 2; 3>; 1", "3;<1;5;2;3>;1"},
                    TNormCase{"BlanksAndExponentLetters", " \t3 ;\t< 1.5e3 ; 2E10 ; 1e-5 > ;",
                              "3;<1.53;210;1-5>"},
                    TNormCase{"LetterAndTwoSemicolons", "x;;", ";"},
                    TNormCase{"OneOfTwoEndSemicolonsStays", "1;;", "1;"},
                    TNormCase{"LoneSemicolon", ";", ""},
                    TNormCase{"HeadingWithUmlautsAndBrackets",
                              "Eckpunkte \"gr\xC3\xBC\xC3\x9F\" [ok] {x}", ""},
                    TNormCase{"RoundBrackets", "+3;(4)", "+3;4"}, TNormCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<TNormCase>& info) { return std::string(info.param.Name); });

// A number text is an optional sign and digits with an optional point before or after them; a
// second sign, a second point or any other character is refused.
TEST(PolygonTextNumbers, NumberAndCountTexts) {
  EXPECT_EQ(ParseNumberText("1.5"), 1.5);
  EXPECT_EQ(ParseNumberText("+2"), 2.0);
  EXPECT_EQ(ParseNumberText("-.5"), -0.5);
  EXPECT_EQ(ParseNumberText("5."), 5.0);
  EXPECT_TRUE(std::signbit(*ParseNumberText("-0")));
  EXPECT_EQ(ParseNumberText("0.1"), 0.1);
  std::string tiny = "0.";
  tiny.append(400, '0').append("1");
  // The 1 sits at the 401st decimal, below the smallest double, so the text reads as 0 and is
  // accepted.
  EXPECT_EQ(ParseNumberText(tiny), 0.0);
  for (const char* bad : {"", "+", "-", ".", "1-5", "1.2.3", "--1", "1+", "<1", "1;"}) {
    EXPECT_FALSE(ParseNumberText(bad)) << bad;
  }
  // 1e400 is past the largest double and is refused.
  EXPECT_FALSE(ParseNumberText("1" + std::string(400, '0')));
  EXPECT_EQ(ParseCountText("+3"), 3);
  // Counts are whole numbers in the 32-bit signed range: -2147483648 is the lowest accepted and
  // 2147483648 is one past the highest.
  EXPECT_EQ(ParseCountText("-2147483648"), -2147483648LL);
  EXPECT_FALSE(ParseCountText("2147483648"));
  EXPECT_FALSE(ParseCountText("3.0"));
  EXPECT_FALSE(ParseCountText(""));
}

/// One line of a file, what it gives and which dialogs it shows.
struct TLineCase {
  const char* Name;
  const char* Raw;
  size_t Polygons;       // 1 when the line gives a polygon (three vertices or more)
  TVertexList Vertices;  // of that polygon
  // Expected colour and alpha; unchecked when no polygon is given.
  double R, G, B, Alpha;
  std::string Dialogs;  // n: count, c: coordinate, f: colour, in order
};

void PrintTo(const TLineCase& c, std::ostream* os) { *os << c.Name; }

// Joins the file fixture with the table parameter.
class PolygonTextLineCase : public PolygonText, public testing::WithParamInterface<TLineCase> {};

TEST_P(PolygonTextLineCase, ReadsLikeThis) {
  const TLineCase& c = GetParam();
  // One line with a line feed, written to a file and read back.
  const TPolygonTextFileData data = Decode(std::string(c.Raw) + "\n");
  EXPECT_FALSE(data.ReadError);
  std::string shown;
  // Each problem is classified by its message text; an unknown text adds ?, which fails any
  // expected string.
  for (const std::string& e : data.Problems) {
    if (e.find(": Anzahl der Eckpunkte konnte aus ") != std::string::npos) shown += 'n';
    else if (e.find(": Eckpunktkoordinaten konnte aus ") != std::string::npos) shown += 'c';
    else if (e.find(": Farbwert konnte aus ") != std::string::npos) shown += 'f';
    else shown += '?';
  }
  EXPECT_EQ(shown, c.Dialogs);
  ASSERT_EQ(data.Polygons.size(), c.Polygons);
  // No polygon: only the problems are checked.
  if (c.Polygons == 0) return;
  const TPolygon& p = data.Polygons[0];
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

// The triangle most cases read; z = 7 on its third vertex makes a misplaced value show.
const TVertexList kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 7}};

// Without colour values R, G, B and alpha are 1; a fourth value is alpha and a fifth is ignored. A
// count that is missing, has a point or is out of range gives n and no polygon; counts below 3
// drop the polygon silently, yet bad values are still reported. Vertices a line lacks or cannot
// read become zero with one c per line, and each empty or bad colour value becomes 0 with one f.
INSTANTIATE_TEST_SUITE_P(
    Lines, PolygonTextLineCase,
    testing::Values(
        TLineCase{"NoColour", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>", 1, kTriangle, 1, 1, 1, 1, ""},
        TLineCase{"NoColourTrailingSemicolon", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>;", 1, kTriangle,
                  1, 1, 1, 1, ""},
        TLineCase{"BlanksTabsAndCarriageReturn",
                  " \t3 ;<0 ;0;\t0> ; < 1;0;0>;<0;1;7>;0.6 ; 0.5;1 \r", 1, kTriangle, 0.6, 0.5, 1,
                  1, ""},
        TLineCase{"FourthValueIsAlpha", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>; 0.2; 0.4; 0.6; 0.5", 1,
                  kTriangle, 0.2, 0.4, 0.6, 0.5, ""},
        TLineCase{"FifthValueIgnored", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>; 0.2; 0.4; 0.6; 0.5; x9",
                  1, kTriangle, 0.2, 0.4, 0.6, 0.5, ""},
        TLineCase{"CommaIsASeparator",
                  "3; <1,5; 2; 3>; <1; 0; 0>; <0; 1; 7>",
                  1,
                  {{1, 5, 2}, {1, 0, 0}, {0, 1, 7}},
                  1,
                  1,
                  1,
                  1,
                  ""},
        TLineCase{"ExponentLettersVanish",
                  "3; <1.5e3; 2E10; 1e-5>; <1; 0; 0>; <0; 1; 7>",
                  1,
                  {{1.53, 210, 0}, {1, 0, 0}, {0, 1, 7}},
                  1,
                  1,
                  1,
                  1,
                  "c"},
        TLineCase{"CountWithPointIsNoCount",
                  "3.0; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>",
                  0,
                  {},
                  0,
                  0,
                  0,
                  0,
                  "n"},
        TLineCase{"PlusCount", "+3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>", 1, kTriangle, 1, 1, 1, 1, ""},
        TLineCase{"CountPastTheGroups",
                  "4; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>",
                  1,
                  {{0, 0, 0}, {1, 0, 0}, {0, 1, 7}, {0, 0, 0}},
                  1,
                  1,
                  1,
                  1,
                  "c"},
        TLineCase{
            "CountTwoIsDropped", "2; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>; 0.5", 0, {}, 0, 0, 0, 0, ""},
        TLineCase{"EmptyColourField", "3; <0; 0; 0>; <1; 0; 0>; <0; 1; 7>; ; 0.5; 1", 1, kTriangle,
                  0, 0.5, 1, 1, "f"},
        TLineCase{
            "MissingGroups", "3; <0; 0; 5>", 1, {{0, 0, 5}, {0, 0, 0}, {0, 0, 0}}, 1, 1, 1, 1, "c"},
        TLineCase{"BadCoordinateThenMissingOnes",
                  "3; <0; x; 5>; <1;0;0>",
                  1,
                  {{0, 0, 5}, {1, 0, 0}, {0, 0, 0}},
                  1,
                  1,
                  1,
                  1,
                  "c"},
        TLineCase{"EveryKindOnce",
                  "3; <0; 0; -> ; <1;0;0>; <0;1;0>; .; 0.5; +",
                  1,
                  {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                  0,
                  0.5,
                  0,
                  1,
                  "cff"},
        TLineCase{"CountOutOfRange", "2147483648; <0; 0; 0>", 0, {}, 0, 0, 0, 0, "n"},
        TLineCase{"NoSemicolonAtAll", "12345", 0, {}, 0, 0, 0, 0, "n"},
        TLineCase{"CountPastTheLineLength",
                  "12;<1;2;3>",
                  1,
                  {{1, 2, 3}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
                  1,
                  1,
                  1,
                  1,
                  "c"},
        TLineCase{"ColourCountedFromTheLastBracket", "3;<0;0;0>;<1;0;0>;<0;1;7>;0.2;0.4;0.6", 1,
                  kTriangle, 0.2, 0.4, 0.6, 1, ""},
        TLineCase{
            "NoBracketColoursAfterTheFirstCharacter", "3;5;6;7", 1, {{}, {}, {}}, 5, 6, 7, 1, "c"},
        TLineCase{"EmptyCountTextThenOneColour", ";6;7", 0, {}, 0, 0, 0, 0, "n"},
        TLineCase{"DoubledSemicolonShiftsTheColours", "3;<0;0;0>;<1;0;0>;<0;1;7>;0.6;0.5;1.0;;", 1,
                  kTriangle, 0, 0.6, 0.5, 1.0, "f"},
        TLineCase{"ShortGroupRunsOnIntoTheNext",
                  "3;<1;2>;<3;4;5>",
                  1,
                  {{1, 2, 0}, {3, 4, 5}, {}},
                  1,
                  1,
                  1,
                  1,
                  "c"},
        TLineCase{
            "SemicolonAsTheLastCharacter", "3;<1;;", 1, {{1, 0, 0}, {}, {}}, 0, 0, 1, 1, "cff"},
        TLineCase{"CountTwoStillReportsItsValues", "2;<0;x;0>;<1;0;0>;-", 0, {}, 0, 0, 0, 0, "cf"},
        TLineCase{"Quadrilateral",
                  "4;<0;0;0>;<1;0;0>;<1;1;0>;<0;1;0>;0.1;0.2;0.3",
                  1,
                  {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                  0.1,
                  0.2,
                  0.3,
                  1,
                  ""}),
    [](const testing::TestParamInfo<TLineCase>& info) { return std::string(info.param.Name); });

TEST_F(PolygonText, EveryProblemShowsTheNormalisedLine) {
  // Six coordinates are missing (second and third vertex): one problem for
  // the line, with the text of the first.
  const std::string path = Path("3; <0; 0; 0>\n");
  const TPolygonTextFileData data = DecodePolygonText(path);
  ASSERT_EQ(data.Problems.size(), 1u);
  // The quote is the normalised line: the blanks of 3; <0; 0; 0> are gone.
  EXPECT_EQ(data.Problems[0], CoordinateError(path, "3;<0;0;0>"));
}

TEST_F(PolygonText, ProblemsQuoteAtMostTwoHundredCharacters) {
  // 200 characters are quoted whole; one more is cut, with "…" after it.
  const std::string exact = "3;<" + std::string(196, '1') + ">";
  // 3 + 196 + 1 = 200 characters for exact, 201 for longer.
  const std::string longer = "3;<" + std::string(197, '1') + ">";
  const std::string path = Path(exact + "\n" + longer + "\n");
  const TPolygonTextFileData data = DecodePolygonText(path);
  ASSERT_EQ(data.Problems.size(), 2u);
  EXPECT_EQ(data.Problems[0], CoordinateError(path, exact));
  // The cut falls before the closing >, so the quote ends in ones and then the ellipsis.
  EXPECT_EQ(data.Problems[1], CoordinateError(path, longer.substr(0, 200) + "\u2026"));
}

TEST_F(PolygonText, CountAndColourProblemTexts) {
  const std::string path =
      Path("drei; <0;0;0>; <1;0;0>; <0;1;0>; 1\n3;<0;0;0>;<1;0;0>;<0;1;0>;-;1\n");
  const TPolygonTextFileData data = DecodePolygonText(path);
  ASSERT_EQ(data.Problems.size(), 2u);
  EXPECT_EQ(data.Problems[0], CountError(path, ";<0;0;0>;<1;0;0>;<0;1;0>;1"));
  EXPECT_EQ(data.Problems[1], "Fehler in Datei " + path +
                                  ": Farbwert konnte aus \"3;<0;0;0>;<1;0;0>;<0;1;0>;-;1\" nicht "
                                  "extrahiert werden!");
  ASSERT_EQ(data.Polygons.size(), 1u);
  // The second line's bad R becomes 0 while G reads 1; the first line gives no polygon.
  EXPECT_EQ(data.Polygons[0].R, 0.0);
  EXPECT_EQ(data.Polygons[0].G, 1.0);
}

TEST_F(PolygonText, SkipsEmptyLinesAndHeadingsWithEveryLineEnd) {
  // A heading, CR LF, a blank-only line, a lone CR and a last line with no line end: each kind
  // ends a line, and lines that normalise to nothing are skipped without a problem.
  const TPolygonTextFileData data = Decode(
      "Polygonliste\r\n\r\n   \t\n3;<0;0;0>;<1;0;0>;<0;1;7>\r3;<0;0;0>;<2;0;0>;<0;2;0>;0.5\n\n"
      "3;<0;0;0>;<3;0;0>;<0;3;0>");
  EXPECT_TRUE(data.Problems.empty());
  ASSERT_EQ(data.Polygons.size(), 3u);
  EXPECT_EQ(data.Polygons[0].Vertices[2].Z, 7.0);
  EXPECT_EQ(data.Polygons[1].Vertices[1].X, 2.0);
  EXPECT_EQ(data.Polygons[1].R, 0.5);
  // One colour value sets R only; G keeps its default of 1.
  EXPECT_EQ(data.Polygons[1].G, 1.0);
  EXPECT_EQ(data.Polygons[2].Vertices[2].Y, 3.0);
}

TEST_F(PolygonText, ShortLinesAreDroppedBetweenOthers) {
  const TPolygonTextFileData data =
      Decode("3;<0;0;0>;<1;0;0>;<0;1;0>\n2;<0;0;0>;<1;0;0>\n0;1\n3;<0;0;0>;<2;0;0>;<0;2;0>\n");
  EXPECT_TRUE(data.Problems.empty());
  ASSERT_EQ(data.Polygons.size(), 2u);
  EXPECT_EQ(data.Polygons[1].Vertices[1].X, 2.0);
}

TEST_F(PolygonText, EmptyFileGivesNoPolygonsAndNoProblem) {
  const TPolygonTextFileData data = Decode("");
  EXPECT_FALSE(data.ReadError);
  EXPECT_TRUE(data.Problems.empty());
  EXPECT_TRUE(data.Polygons.empty());
}

TEST_F(PolygonText, ProblemsInFileOrderThenTheReadErrorOfANegativeCount) {
  const std::string path =
      Path("x;1\n3;<0;0;0>;<1;0;0>;<0;1;0>;-\n3;<0;0;0>\n-1;<0;0;0>\n3;<0;0;0>;<1;0;0>;<0;1;0>\n");
  const TPolygonTextFileData data = DecodePolygonText(path);
  EXPECT_TRUE(data.ReadError);
  // A negative count ends the whole read: no polygon is kept, not even those of earlier lines,
  // while the problems found before it stay listed in file order.
  EXPECT_TRUE(data.Polygons.empty());
  ASSERT_EQ(data.Problems.size(), 3u);
  EXPECT_EQ(data.Problems[0], CountError(path, ";1"));
  EXPECT_EQ(data.Problems[1], "Fehler in Datei " + path +
                                  ": Farbwert konnte aus \"3;<0;0;0>;<1;0;0>;<0;1;0>;-\" nicht "
                                  "extrahiert werden!");
  EXPECT_EQ(data.Problems[2], CoordinateError(path, "3;<0;0;0>"));
  // The failure names the file and the reason.
  EXPECT_EQ(DescribeFailure(data.Failure), path + ": negative Anzahl der Eckpunkte");
}

TEST_F(PolygonText, MissingFileIsAReadError) {
  const TPolygonTextFileData data = DecodePolygonText(dir_.File("fehlt.txt"));
  EXPECT_TRUE(data.ReadError);
  // A missing file fails at stat, before any line is read.
  EXPECT_EQ(data.Failure.Call, "stat");
  EXPECT_TRUE(data.Problems.empty());
  EXPECT_TRUE(data.Polygons.empty());
}

/// A file and how many problems it lists before its read ends.
struct TCapCase {
  const char* Name;
  int Lines;       // lines of "1", each a count problem
  bool ReadError;  // more problems than are listed
};

void PrintTo(const TCapCase& c, std::ostream* os) { *os << c.Name; }

class PolygonTextProblemCap : public PolygonText, public testing::WithParamInterface<TCapCase> {};

TEST_P(PolygonTextProblemCap, ListsAtMostTheCapThenEndsInTheReadError) {
  const TCapCase& c = GetParam();
  // One good triangle first, then Lines lines of 1, each without a semicolon and so a count
  // problem.
  std::string text = "3;<0;0;0>;<1;0;0>;<0;1;0>\n";
  for (int i = 0; i < c.Lines; ++i) text += "1\n";
  const std::string path = Path(text);
  const TPolygonTextFileData data = DecodePolygonText(path);
  EXPECT_EQ(data.ReadError, c.ReadError);
  // The list never grows past kMaxValueProblems: the cases expect 20 problems to read normally and
  // the 21st to end the read.
  EXPECT_EQ(data.Problems.size(), std::min<size_t>(c.Lines, kMaxValueProblems));
  for (const std::string& p : data.Problems) EXPECT_EQ(p, CountError(path, "1"));
  // Nothing of a file that had too many problems is applied.
  EXPECT_EQ(data.Polygons.size(), c.ReadError ? 0u : 1u);
}

// Cases on both sides of the cap and one far past it, where the list must still stop at the cap.
INSTANTIATE_TEST_SUITE_P(Lines, PolygonTextProblemCap,
                         testing::Values(TCapCase{"NineteenProblems", 19, false},
                                         TCapCase{"TwentyProblems", 20, false},
                                         TCapCase{"TwentyOneProblems", 21, true},
                                         TCapCase{"AMillionProblems", 1000000, true}),
                         [](const testing::TestParamInfo<TCapCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST_F(PolygonText, ProblemsPastTheCapAlsoCountInsideOneLine) {
  // Each line gives a coordinate and two colour problems: the seventh line's
  // third problem is the twenty-first.
  std::string text;
  // Each line is 16 bytes with its line feed; x and y normalise to empty colour fields, and two
  // vertices are missing.
  for (int i = 0; i < 7; ++i) text += "3;<0;0;0>;x;y;1\n";
  const TPolygonTextFileData data = Decode(text);
  EXPECT_TRUE(data.ReadError);
  EXPECT_EQ(data.Problems.size(), kMaxValueProblems);
  // Six lines give 18 problems, under the cap, and their six polygons are applied.
  const TPolygonTextFileData six = Decode(text.substr(0, 6 * 16));
  EXPECT_FALSE(six.ReadError);
  EXPECT_EQ(six.Problems.size(), 18u);
  EXPECT_EQ(six.Polygons.size(), 6u);
}

TEST_F(PolygonText, CountsAreHonouredWithinTheMemoryBudgetOnly) {
  // A vertex list of the budget less its polygon is honoured, one vertex
  // more is not (the file's size is that of the line and its line feed).
  const auto line = [](int64_t n) { return std::to_string(n) + ";<1;2;3>\n"; };
  // line(0) is 0;<1;2;3> with its line feed, 10 bytes; six more digits give the size of a line
  // with a 7-digit count.
  const int64_t size = static_cast<int64_t>(line(0).size()) + 6;  // 7-digit counts
  // How many 24-byte vertices fit into the budget left after one TPolygon.
  const int64_t fits =
      (PolygonTextMemoryBudget(size) - static_cast<int64_t>(sizeof(TPolygon))) / 24;
  // Confirms the count has 7 digits, so the file is exactly size bytes and the budget used above
  // is the one the reader computes.
  ASSERT_EQ(static_cast<int64_t>(line(fits).size()), size);
  const TPolygonTextFileData honoured = Decode(line(fits));
  EXPECT_FALSE(honoured.ReadError);
  ASSERT_EQ(honoured.Polygons.size(), 1u);
  EXPECT_EQ(honoured.Polygons[0].Vertices.size(), static_cast<size_t>(fits));
  EXPECT_EQ(honoured.Polygons[0].Vertices[0].Z, 3.0);
  // The one problem is the c for the vertices the line lacks.
  EXPECT_EQ(honoured.Problems.size(), 1u);

  // One vertex more: refused as a read error before any coordinate is read.
  const TPolygonTextFileData refused = Decode(line(fits + 1));
  EXPECT_TRUE(refused.ReadError);
  EXPECT_TRUE(refused.Polygons.empty());
  EXPECT_EQ(refused.Problems.size(), 0u) << "the coordinates of a list never had are not read";

  // The budget is the file's: two such lines together go past it.
  const TPolygonTextFileData twice = Decode(line(fits / 2 + 2) + line(fits / 2 + 2));
  // Each line alone fits, but together they ask for fits + 4 vertices; one problem is still listed
  // before the read error.
  EXPECT_TRUE(twice.ReadError);
  EXPECT_EQ(twice.Problems.size(), 1u);
  // The largest int as a count is refused by the budget, not by parsing.
  EXPECT_EQ(Decode("2147483647;<1;2;3>;0.5\n").ReadError, true);
}

TEST_F(PolygonText, BudgetHoldsEveryLineInTheWritersForm) {
  // The shortest line that gives a polygon without a problem is a triangle
  // with one-digit values; its polygon and vertex list take less than 7
  // bytes per byte of it.
  const std::string shortest = "3;<0;0;0><0;0;0><0;0;0>\n";
  const TPolygonTextFileData one = Decode(shortest);
  ASSERT_EQ(one.Polygons.size(), 1u);
  EXPECT_TRUE(one.Problems.empty());
  // The 24 bytes of this line give 168 bytes of budget, more than one polygon and three vertices
  // take.
  EXPECT_LT(sizeof(TPolygon) + 3 * sizeof(TVertex), 7 * shortest.size());
  // An empty file still gets 32 MiB; 1000 bytes of file add 7000.
  EXPECT_EQ(PolygonTextMemoryBudget(0), int64_t{32} << 20);
  EXPECT_EQ(PolygonTextMemoryBudget(1000) - PolygonTextMemoryBudget(0), 7000);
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
  // The opener is called once per pass with its number, 1 for counting and 2 for reading; here
  // each pass opens a different file.
  const TPolygonTextFileData data = DecodePolygonText(before, [&](int pass) {
    passes.push_back(pass);
    return TReadFile(pass == 1 ? before : after);
  });
  EXPECT_EQ(passes, (std::vector<int>{1, 2}));
  EXPECT_FALSE(data.ReadError);
  EXPECT_TRUE(data.Problems.empty());
  ASSERT_EQ(data.Polygons.size(), 1u);
  // The polygon comes from the second pass's file; the counting pass saw three lines, yet neither
  // an error nor empty polygons come of the two missing ones.
  EXPECT_EQ(data.Polygons[0].Vertices[1].X, 5.0);

  // More lines in the second pass: those the first pass counted are read.
  const TPolygonTextFileData more =
      DecodePolygonText(after, [&](int pass) { return TReadFile(pass == 1 ? after : before); });
  EXPECT_FALSE(more.ReadError);
  ASSERT_EQ(more.Polygons.size(), 1u);
  // The first pass counted one line, so only the first line of the longer file is read: its second
  // vertex has X 1.
  EXPECT_EQ(more.Polygons[0].Vertices[1].X, 1.0);
}

}  // namespace
