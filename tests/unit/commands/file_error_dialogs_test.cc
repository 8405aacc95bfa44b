#include "commands/file_error_dialogs.h"

#include "tests/unit/formats/file_test_support.h"
#include "tests/unit/commands/command_test.h"

#include <cstdio>
#include <new>

namespace {

using FileErrorDialogs = CommandTest;

TEST_F(FileErrorDialogs, QuoteTheFullName) {
  ShowReadError("/home/u/f l.kvd");
  ShowWriteError("/x/y.txt");
  ASSERT_EQ(fake_.Errors.size(), 2u);
  EXPECT_EQ(fake_.Errors[0], "Beim Lesen aus Datei \"/home/u/f l.kvd\" ist ein Fehler aufgetreten.");
  EXPECT_EQ(fake_.Errors[1], "Beim Schreiben in Datei \"/x/y.txt\" ist ein Fehler aufgetreten.");
}

/// How a writer handed to WriteFileOrShowError ends.
enum class TWriterEnd { Writes, Fails, RunsOutOfMemory };

struct TWriteCase {
  const char* Name;
  TWriterEnd End;
  bool InMissingFolder;
  bool Written;  // the new bytes replace the old file, no dialog
};

void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.Name; }

class WriteFileOrShowErrorCase : public CommandTest,
                                 public testing::WithParamInterface<TWriteCase> {};

TEST_P(WriteFileOrShowErrorCase, ReplacesTheFileWholeOrShowsTheWriteError) {
  const TWriteCase& c = GetParam();
  const std::string name = dir_.File(c.InMissingFolder ? "fehlt/neu.txt" : "alt.txt");
  if (!c.InMissingFolder) WriteBytes(name, "alt");
  int calls = 0;
  const bool ok = WriteFileOrShowError(name, [&](std::FILE* out) -> bool {
    ++calls;
    std::fputs("neu", out);
    if (c.End == TWriterEnd::RunsOutOfMemory) throw std::bad_alloc();
    return c.End == TWriterEnd::Writes;
  });
  EXPECT_EQ(ok, c.Written);
  EXPECT_EQ(calls, c.InMissingFolder ? 0 : 1) << "a file that cannot be created is not written";
  if (c.Written) {
    EXPECT_TRUE(fake_.Errors.empty());
    EXPECT_EQ(ReadBytes(name), "neu");
  } else {
    ASSERT_EQ(fake_.Errors.size(), 1u);
    EXPECT_EQ(fake_.Errors[0], "Beim Schreiben in Datei \"" + name + "\" ist ein Fehler aufgetreten.");
    if (!c.InMissingFolder) {
      EXPECT_EQ(ReadBytes(name), "alt");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, WriteFileOrShowErrorCase, testing::Values(
    TWriteCase{"Written", TWriterEnd::Writes, false, true},
    TWriteCase{"WriterFails", TWriterEnd::Fails, false, false},
    TWriteCase{"OutOfMemory", TWriterEnd::RunsOutOfMemory, false, false},
    TWriteCase{"FolderMissing", TWriterEnd::Writes, true, false}),
    [](const testing::TestParamInfo<TWriteCase>& info) { return std::string(info.param.Name); });

}  // namespace
