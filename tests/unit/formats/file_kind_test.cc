/*
 * Checks how a file name chooses the save and load format through its extension. Matching ignores
 * case, so ".Txt", ".TXT" and ".PnG" count as ".txt" and ".png". ".txt" is read and written as
 * polygon text; ".png", ".pov" and ".svg" pick their own writer but load as a surface file. Any
 * other extension, or none, means a surface file in both directions. It also checks the
 * upper-casing helper and the quoted error texts.
 */
#include "formats/file_kind.h"
#include "formats/file_errors.h"

#include <gtest/gtest.h>

namespace {

struct TKindCase {
  const char* Name;
  const char* Extension;
  TSaveFormat Save;
  TLoadFormat Load;
};

void PrintTo(const TKindCase& c, std::ostream* os) { *os << '"' << c.Name << '"'; }

class FileKind : public testing::TestWithParam<TKindCase> {};

TEST_P(FileKind, ExtensionPicksWriterAndReader) {
  const TKindCase& c = GetParam();
  EXPECT_EQ(FileExtension(c.Name), c.Extension);
  // The extension alone decides: "szene.pov.bak" ends in ".bak" and so saves as a surface file,
  // not as POV.
  EXPECT_EQ(SaveFormatFor(c.Name), c.Save);
  EXPECT_EQ(LoadFormatFor(c.Name), c.Load);
}

using S = TSaveFormat;
using L = TLoadFormat;
INSTANTIATE_TEST_SUITE_P(Table, FileKind, testing::Values(
    TKindCase{"flaeche.kvd", ".kvd", S::SurfaceFile, L::SurfaceFile},
    TKindCase{"a.txt", ".txt", S::PolygonText, L::PolygonText},
    TKindCase{"a.Txt", ".Txt", S::PolygonText, L::PolygonText},
    TKindCase{"/tmp/A.TXT", ".TXT", S::PolygonText, L::PolygonText},
    TKindCase{"bild.png", ".png", S::PNG, L::SurfaceFile},
    TKindCase{"bild.PnG", ".PnG", S::PNG, L::SurfaceFile},
    TKindCase{"szene.pov", ".pov", S::POV, L::SurfaceFile},
    TKindCase{"zeichnung.Svg", ".Svg", S::SVG, L::SurfaceFile},
    TKindCase{"szene.pov.bak", ".bak", S::SurfaceFile, L::SurfaceFile},
    TKindCase{"a.txt.kvd", ".kvd", S::SurfaceFile, L::SurfaceFile},
    TKindCase{"ohnepunkt", "", S::SurfaceFile, L::SurfaceFile},
    TKindCase{"ordner.x/flaeche", "", S::SurfaceFile, L::SurfaceFile},
    TKindCase{"ordner.txt\\flaeche", "", S::SurfaceFile, L::SurfaceFile},
    TKindCase{"c.txt:strom", "", S::SurfaceFile, L::SurfaceFile},
    TKindCase{"ordner.x/f.txt", ".txt", S::PolygonText, L::PolygonText},
    TKindCase{"punkt.", ".", S::SurfaceFile, L::SurfaceFile},
    TKindCase{".txt", ".txt", S::PolygonText, L::PolygonText},
    TKindCase{"a.txtx", ".txtx", S::SurfaceFile, L::SurfaceFile},
    TKindCase{"a.t\xC3\xBCt", ".t\xC3\xBCt", S::SurfaceFile, L::SurfaceFile},
    TKindCase{"", "", S::SurfaceFile, L::SurfaceFile}));

TEST(FileKindText, UpperCaseTouchesOnlyAsciiLetters) {
  // Non-ASCII bytes pass through unchanged, so "ä" is not upper-cased.
  EXPECT_EQ(UpperCaseAscii("a.Txt-\xC3\xA4z9"), "A.TXT-\xC3\xA4Z9");
}

TEST(FileKindText, ErrorTextsQuoteTheFullName) {
  EXPECT_EQ(ReadErrorText("/home/u/f l.kvd"),
            "Beim Lesen aus Datei \"/home/u/f l.kvd\" ist ein Fehler aufgetreten.");
  EXPECT_EQ(WriteErrorText("/x/y.txt"),
            "Beim Schreiben in Datei \"/x/y.txt\" ist ein Fehler aufgetreten.");
}

}  // namespace
