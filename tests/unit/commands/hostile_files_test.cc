// Files that a hostile or careless user may hand to "Laden": each ends in
// its dialog or its surface, and none holds up the program. (How long they
// take and how much memory they need is measured in bench/.)
#include "commands/load_save_commands.h"

#include "formats/file_errors.h"
#include "formats/polygon_text_file.h"
#include "formats/surface_file.h"
#include "tests/unit/formats/file_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace std::string_literals;

/// Bytes of the sparse tail behind a valid surface file.
constexpr off_t kSparseTail = off_t{3} << 30;

/// A valid surface file: text, box, rotation and two triangles.
TSurfaceFileData SmallSurface(std::string text) {
  TSurfaceFileData data;
  data.Text = std::move(text);
  data.MaxX = 7;
  data.MaxY = 8;
  data.MaxZ = 9;
  data.Rotation[0] = {0, 1, 0};
  data.Rotation[1] = {-1, 0, 0};
  data.Rotation[2] = {0, 0, 1};
  for (double shift : {0.0, 5.0}) {
    TPolygon p;
    p.Vertices = {{shift, 0, 0}, {shift + 1, 0, 0}, {shift, 1, 0}};
    p.Normal = {0, 0, 1};
    p.R = p.G = p.B = p.Alpha = 0.5;
    data.Polygons.push_back(p);
  }
  return data;
}

/// What a case gives: its dialogs in order (r read error, n count,
/// c coordinate, f colour), its polygons and the first one's vertices.
struct THostileCase {
  const char* Name;
  /// Builds the file in Dir and returns its name.
  std::string (*Make)(const TTempDir& dir);
  const char* Dialogs;
  size_t Polygons;
  size_t FirstVertices;  // vertices of the first polygon
};

std::string Fifo(const TTempDir& dir, const char* name) {
  const std::string path = dir.File(name);
  if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
  return path;
}

std::string MakeFifoKvd(const TTempDir& dir) { return Fifo(dir, "rohr.kvd"); }
std::string MakeFifoTxt(const TTempDir& dir) { return Fifo(dir, "rohr.txt"); }

std::string MakeDevZero(const TTempDir& dir) {
  const std::string path = dir.File("null.kvd");
  std::filesystem::create_symlink("/dev/zero", path);
  return path;
}

std::string MakeDirectory(const TTempDir& dir) {
  const std::string path = dir.File("ordner.txt");
  std::filesystem::create_directory(path);
  return path;
}

std::string MakeSparseTail(const TTempDir& dir) {
  const std::string path = dir.File("schwanz.kvd");
  WriteBytes(path, EncodeSurfaceFile(SmallSurface("max{0,x,y,z}")));
  if (truncate(path.c_str(), kSparseTail) != 0) ADD_FAILURE() << "truncate";
  return path;
}

std::string MakeLongLine(const TTempDir& dir) {
  // 100000 vertices on a circle, about 2 MB on one line.
  std::string line = "100000;";
  for (int i = 0; i < 100000; ++i) {
    const double a = 2 * M_PI * i / 100000;
    line += '<';
    line += std::to_string(std::cos(a));
    line += ';';
    line += std::to_string(std::sin(a));
    line += ";0>;";
  }
  line += "0.5;0.5;0.5\n";
  const std::string path = dir.File("lang.txt");
  WriteBytes(path, line);
  return path;
}

std::string MakeCountFlood(const TTempDir& dir) {
  const std::string path = dir.File("flut.txt");
  WriteBytes(path, "3000000;" + std::string(10 << 20, '7') + "\n");
  return path;
}

std::string MakeDigits(const TTempDir& dir) {
  const std::string path = dir.File("ziffern.txt");
  WriteBytes(path, std::string(10 << 20, '7'));
  return path;
}

std::string MakeNulText(const TTempDir& dir) {
  const std::string path = dir.File("nul.kvd");
  WriteBytes(path, EncodeSurfaceFile(SmallSurface("max{0,x\0,y\xFF,z}"s)));
  return path;
}

class HostileFile : public FileTest, public testing::WithParamInterface<THostileCase> {};

TEST_P(HostileFile, EndsInItsDialogOrItsSurface) {
  const THostileCase& c = GetParam();
  const std::string path = c.Make(dir_);
  // A pipe that the reader opened would be fed a valid surface here: the
  // reader must not open it at all.
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    while (!stop) {
      const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        const std::string bytes = EncodeSurfaceFile(SmallSurface("gefuettert"));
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

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::Values(
    THostileCase{"FifoSurfaceFile", MakeFifoKvd, "r", 0, 0},
    THostileCase{"FifoTextFile", MakeFifoTxt, "r", 0, 0},
    THostileCase{"LinkToDevZero", MakeDevZero, "r", 0, 0},
    THostileCase{"Directory", MakeDirectory, "r", 0, 0},
    THostileCase{"SparseTailOfThreeGiB", MakeSparseTail, "", 2, 3},
    THostileCase{"LineOf100000Vertices", MakeLongLine, "", 1, 100000},
    THostileCase{"CountFlood", MakeCountFlood, "cf", 1, 3000000},
    THostileCase{"TenMegabytesOfDigits", MakeDigits, "n", 0, 0},
    THostileCase{"NulAndInvalidBytesInTheText", MakeNulText, "", 2, 3}),
    [](const testing::TestParamInfo<THostileCase>& info) { return std::string(info.param.Name); });

using HostileContents = FileTest;

TEST_F(HostileContents, SurfaceTextKeepsNulAndInvalidBytes) {
  const std::string path = MakeNulText(dir_);
  std::string edit;
  LoadSurfaceFile(path, [&](const std::string& t) { edit = t; });
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_EQ(CurrentPolynomial, "max{0,x\0,y\xFF,z}"s);
  EXPECT_EQ(edit, CurrentPolynomial);  // the window shows it as valid text
  EXPECT_EQ(MaxZ, 9);
}

TEST_F(HostileContents, SparseTailIsNotRead) {
  const std::string path = MakeSparseTail(dir_);
  LoadSurfaceFile(path, {});
  EXPECT_TRUE(fake_.Errors.empty());
  const TSurfaceFileData expected = SmallSurface("max{0,x,y,z}");
  ASSERT_EQ(Polygons.size(), 2u);
  EXPECT_EQ(Polygons[1].Vertices[1].X, 6.0);
  EXPECT_EQ(ViewRotation[1].X, -1.0);
  EXPECT_EQ(CurrentPolynomial, expected.Text);
}

}  // namespace
