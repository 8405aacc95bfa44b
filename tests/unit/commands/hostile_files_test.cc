// Files that a hostile or careless user may hand to "Laden": each ends in
// its dialog or its surface, and none holds up the program. (How long they
// take and how much memory they need is measured in bench/.)
#include "commands/load_save_commands.h"

#include "commands/surface_file_commands.h"
#include "formats/file_errors.h"
#include "formats/surface_file.h"
#include "scene/state.h"
#include "tests/inputs/hostile_files.h"
#include "tests/unit/formats/file_test_support.h"
#include "tests/unit/commands/command_test.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

/// What a case gives: its dialogs in order (r read error, n count,
/// c coordinate, f colour), its polygons and the first one's vertices.
struct THostileCase {
  const char* Name;
  /// Builds the file in a directory and returns its name.
  std::string (*Make)(const std::string& dir);
  const char* Dialogs;
  size_t Polygons;
  size_t FirstVertices;  // vertices of the first polygon
};

void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.Name; }

class HostileFile : public CommandTest, public testing::WithParamInterface<THostileCase> {};

TEST_P(HostileFile, EndsInItsDialogOrItsSurface) {
  const THostileCase& c = GetParam();
  const std::string path = c.Make(dir_.Path().string());
  ASSERT_FALSE(path.empty());
  // A pipe that the reader opened would be fed a valid surface here: the
  // reader must not open it at all.
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    while (!stop) {
      const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        const std::string bytes = EncodeSurfaceFile(hostile::SmallSurface("gefuettert"));
        if (write(fd, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "write";
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  TFileDialogRequest openDialog;
  fake_.OpenAnswers.push_back(path);
  LoadCommand(openDialog, {});
  stop = true;
  feeder.join();

  std::string shown;
  for (const std::string& e : fake_.Errors) {
    if (e == ReadErrorText(path)) {
      shown += 'r';
    } else if (e.find(": Anzahl der Eckpunkte konnte aus ") != std::string::npos) {
      shown += 'n';
    } else if (e.find(": Eckpunktkoordinaten konnte aus ") != std::string::npos) {
      shown += 'c';
    } else if (e.find(": Farbwert konnte aus ") != std::string::npos) {
      shown += 'f';
    } else {
      shown += '?';
    }
    // No dialog quotes more than 200 characters of a line.
    EXPECT_LT(e.size(), path.size() + 300);
  }
  EXPECT_EQ(shown, c.Dialogs);
  ASSERT_EQ(Polygons.size(), c.Polygons);
  if (c.Polygons > 0) {
    EXPECT_EQ(Polygons[0].Vertices.size(), c.FirstVertices);
  }
  EXPECT_TRUE(Idle);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFile,
    testing::Values(
        THostileCase{"FifoSurfaceFile", hostile::MakeFifoKvd, "r", 0, 0},
        THostileCase{"FifoTextFile", hostile::MakeFifoTxt, "r", 0, 0},
        THostileCase{"LinkToDevZero", hostile::MakeDevZero, "r", 0, 0},
        THostileCase{"Directory", hostile::MakeDirectory, "r", 0, 0},
        THostileCase{"SparseTailOfThreeGiB", hostile::MakeSparseTail, "", 2, 3},
        THostileCase{"LineOf100000Vertices", hostile::MakeLongLine, "", 1, 100000},
        THostileCase{"CountFlood", hostile::MakeCountFlood, "cf", 1, 3000000},
        THostileCase{"TenMegabytesOfDigits", hostile::MakeDigits, "n", 0, 0},
        THostileCase{"NulAndInvalidBytesInTheText", hostile::MakeNulText, "", 2, 3},
        THostileCase{"MillionLinesOfOne", hostile::MakeDialogFlood, "nnnnnnnnnnnnnnnnnnnnr", 0, 0},
        THostileCase{"CountAsLongAsItsLine", hostile::MakeCountLine10MB, "r", 0, 0},
        THostileCase{"CountPastItsGroups", hostile::MakeCountPastItsGroups, "c", 2, 12}),
    [](const testing::TestParamInfo<THostileCase>& info) { return std::string(info.param.Name); });

using HostileContents = CommandTest;

TEST_F(HostileContents, SurfaceTextKeepsNulAndInvalidBytes) {
  const std::string path = hostile::MakeNulText(dir_.Path().string());
  std::string edit;
  LoadSurfaceFile(path, [&](const std::string& t) { edit = t; });
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_EQ(CurrentPolynomial, hostile::kNulText);
  EXPECT_EQ(edit, CurrentPolynomial);  // the window shows it as valid text
  EXPECT_EQ(MaxZ, 9);
}

TEST_F(HostileContents, SparseTailIsNotRead) {
  const std::string path = hostile::MakeSparseTail(dir_.Path().string());
  LoadSurfaceFile(path, {});
  EXPECT_TRUE(fake_.Errors.empty());
  const TSurfaceFileData expected = hostile::SmallSurface("max{0,x,y,z}");
  ASSERT_EQ(Polygons.size(), 2u);
  EXPECT_EQ(Polygons[1].Vertices[1].X, 6.0);
  EXPECT_EQ(ViewRotation[1].X, -1.0);
  EXPECT_EQ(CurrentPolynomial, expected.Text);
}

}  // namespace
