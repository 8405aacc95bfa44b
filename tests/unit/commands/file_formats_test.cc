/*
 * Checks the table that ties a file name's extension to its reader, its writer and its dialog
 * filter. The first test walks FileFormats() and requires, for each entry: an extension that is
 * unique and made only of lower-case letters; a caption ending in "(*.ext)"; at least one of
 * reader or writer; that both lookups return that very entry; and that the open and save filter
 * lists hold exactly the readable and writable entries, in table order. The parameterised test
 * passes names through LoadFormatFor and SaveFormatFor and checks which reader and writer come
 * back.
 */
#include "commands/file_formats.h"

#include "commands/polygon_text_commands.h"
#include "commands/pov_export_command.h"
#include "commands/surface_file_commands.h"
#include "commands/view_exports.h"
#include "formats/file_extension.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Each entry can be found and offered: a format added half (without
// reader and writer, with a caption that names another pattern, or with an
// extension that the rule cannot give) fails here instead of saving as a
// surface file.
TEST(FileFormatTable, EveryEntryIsPickedByItsExtensionAndListedInItsDialogs) {
  // Holds the extensions seen so far; insert's second member is false on a repeat.
  std::set<std::string> extensions;
  // These count the readable and writable entries and also serve as indices into the filter lists,
  // so the nth readable entry must match the nth open filter.
  size_t readable = 0, writable = 0;
  for (const TFileFormat& format : FileFormats()) {
    const std::string extension = format.Extension;
    SCOPED_TRACE(extension);
    EXPECT_TRUE(extensions.insert(extension).second) << "twice in the table";
    ASSERT_FALSE(extension.empty());
    for (char c : extension) EXPECT_TRUE(c >= 'a' && c <= 'z') << "lower-case letters only";
    const std::string caption = format.Caption;
    // The tail is the extension's length plus 4 characters, for example "txt" gives the last 7
    // characters, "(*.txt)".
    EXPECT_EQ(caption.substr(caption.size() - extension.size() - 4), "(*." + extension + ")");
    ASSERT_TRUE(format.Read != nullptr || format.Write != nullptr);
    if (format.Read != nullptr) {
      // Compares addresses, so the lookup must return the table's own entry rather than an equal
      // copy.
      EXPECT_EQ(&LoadFormatFor("/tmp/f." + extension), &format);
      const TFileFilter filter = OpenDialogFilters().at(readable++);
      EXPECT_EQ(filter.Name, caption);
      EXPECT_EQ(filter.Patterns, std::vector<std::string>{"*." + extension});
    }
    if (format.Write != nullptr) {
      // The save lookup is given the extension in upper case, as in "/tmp/F.TXT", so the match
      // must ignore ASCII case.
      EXPECT_EQ(&SaveFormatFor("/tmp/F." + UpperCaseAscii(extension)), &format);
      const TFileFilter filter = SaveDialogFilters().at(writable++);
      EXPECT_EQ(filter.Name, caption);
      EXPECT_EQ(filter.Patterns, std::vector<std::string>{"*." + extension});
    }
  }
  // After the loop this rules out filters with no table entry behind them.
  EXPECT_EQ(OpenDialogFilters().size(), readable);
  EXPECT_EQ(SaveDialogFilters().size(), writable);
}

// One file name, with the reader and writer that its two lookups must return.
struct TDispatchCase {
  const char* Name;
  TFileReader Read;
  TFileWriter Write;
};

void PrintTo(const TDispatchCase& c, std::ostream* os) { *os << '"' << c.Name << '"'; }

class FileFormatDispatch : public testing::TestWithParam<TDispatchCase> {};

TEST_P(FileFormatDispatch, ExtensionPicksReaderAndWriter) {
  EXPECT_EQ(LoadFormatFor(GetParam().Name).Read, GetParam().Read);
  EXPECT_EQ(SaveFormatFor(GetParam().Name).Write, GetParam().Write);
}

// For any name that is not a text file, the reader expected is the surface file's, including names
// with write-only extensions such as png.
constexpr TFileReader kKvd = LoadSurfaceFile;
constexpr TFileReader kTxt = LoadTXT;
// Only the text after the last dot counts, and it must equal a known extension apart from case. So
// "szene.pov.bak", "a.txt.kvd", a dot inside a folder name, "c.txt:strom", a trailing dot,
// "a.txtx", non-ASCII bytes and the empty name all fall back to the surface file, while ".txt"
// alone counts as text.
INSTANTIATE_TEST_SUITE_P(Table, FileFormatDispatch,
                         testing::Values(TDispatchCase{"flaeche.kvd", kKvd, SaveSurfaceFile},
                                         TDispatchCase{"a.txt", kTxt, ExportTXT},
                                         TDispatchCase{"a.Txt", kTxt, ExportTXT},
                                         TDispatchCase{"/tmp/A.TXT", kTxt, ExportTXT},
                                         TDispatchCase{"bild.png", kKvd, ExportPNGOfView},
                                         TDispatchCase{"bild.PnG", kKvd, ExportPNGOfView},
                                         TDispatchCase{"szene.pov", kKvd, ExportPOV},
                                         TDispatchCase{"zeichnung.Svg", kKvd, ExportSVGOfView},
                                         TDispatchCase{"szene.pov.bak", kKvd, SaveSurfaceFile},
                                         TDispatchCase{"a.txt.kvd", kKvd, SaveSurfaceFile},
                                         TDispatchCase{"ohnepunkt", kKvd, SaveSurfaceFile},
                                         TDispatchCase{"ordner.x/flaeche", kKvd, SaveSurfaceFile},
                                         TDispatchCase{"ordner.txt\\flaeche", kKvd,
                                                       SaveSurfaceFile},
                                         TDispatchCase{"c.txt:strom", kKvd, SaveSurfaceFile},
                                         TDispatchCase{"ordner.x/f.txt", kTxt, ExportTXT},
                                         TDispatchCase{"punkt.", kKvd, SaveSurfaceFile},
                                         TDispatchCase{".txt", kTxt, ExportTXT},
                                         TDispatchCase{"a.txtx", kKvd, SaveSurfaceFile},
                                         TDispatchCase{"a.t\xC3\xBCt", kKvd, SaveSurfaceFile},
                                         TDispatchCase{"", kKvd, SaveSurfaceFile}));

}  // namespace
