/*
 * Checks FileExtension on a table of names: the extension runs from the last dot to the end, but
 * is empty when a slash follows that dot. It also checks that UpperCaseAscii changes only ASCII
 * letters and that the German read and write error texts quote the full path.
 */
#include "formats/file_extension.h"
#include "formats/file_errors.h"

#include <gtest/gtest.h>

namespace {

struct TExtensionCase {
  const char* Name;
  const char* Extension;
};

void PrintTo(const TExtensionCase& c, std::ostream* os) { *os << '"' << c.Name << '"'; }

class FileExtensionRule : public testing::TestWithParam<TExtensionCase> {};

TEST_P(FileExtensionRule, FromTheLastDotUnlessASlashFollows) {
  // Case is kept as written: "a.Txt" gives ".Txt".
  EXPECT_EQ(FileExtension(GetParam().Name), GetParam().Extension);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileExtensionRule,
    testing::Values(TExtensionCase{"flaeche.kvd", ".kvd"}, TExtensionCase{"a.Txt", ".Txt"},
                    TExtensionCase{"/tmp/A.TXT", ".TXT"}, TExtensionCase{"szene.pov.bak", ".bak"},
                    TExtensionCase{"a.txt.kvd", ".kvd"}, TExtensionCase{"ohnepunkt", ""},
                    TExtensionCase{"ordner.x/flaeche", ""},
                    TExtensionCase{"ordner.x/f.txt", ".txt"},
                    // Backslash and colon are characters of a Linux file name, not separators.
                    TExtensionCase{"ordner.txt\\flaeche", ".txt\\flaeche"},
                    TExtensionCase{"c.txt:strom", ".txt:strom"}, TExtensionCase{"punkt.", "."},
                    TExtensionCase{".txt", ".txt"}, TExtensionCase{"a.t\xC3\xBCt", ".t\xC3\xBCt"},
                    TExtensionCase{"", ""}));

TEST(FileExtensionText, UpperCaseTouchesOnlyAsciiLetters) {
  // The UTF-8 bytes of "ä" stay as they are, and the digit 9 is unchanged.
  EXPECT_EQ(UpperCaseAscii("a.Txt-\xC3\xA4z9"), "A.TXT-\xC3\xA4Z9");
}

TEST(FileExtensionText, ErrorTextsQuoteTheFullName) {
  EXPECT_EQ(ReadErrorText("/home/u/f l.kvd"),
            "Beim Lesen aus Datei \"/home/u/f l.kvd\" ist ein Fehler aufgetreten.");
  EXPECT_EQ(WriteErrorText("/x/y.txt"),
            "Beim Schreiben in Datei \"/x/y.txt\" ist ein Fehler aufgetreten.");
}

}  // namespace
