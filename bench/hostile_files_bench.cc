// Time and peak memory of "Laden" for each hostile file of the unit test
// table: a timed command-line program. Each file is loaded by a fresh
// process of this program (so that its peak resident size, VmHWM, is its own),
// through the load command with dialogs that only record; the table gives
// the wall time of the load (reading and the ordering tree's build, so up to
// the moment the window can draw), its peak RSS, what it showed, and for a
// polygon text file whether the peak stayed below 64 MiB plus 10 times its
// size. Besides the hostile files of the unit test, polygon lists whose full
// ordering tree would cost far too much, written as polygon text files.
//
//   hostile_files_bench            builds the files in a temporary directory
//                                  and prints the table
//   hostile_files_bench FILE       loads FILE once and prints one result line
#include "commands/load_save_commands.h"
#include "platform/fake_dialogs.h"
#include "scene/state.h"
#include "formats/polygon_text_file.h"
#include "tests/inputs/hostile_files.h"
#include "tests/inputs/tree_inputs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

/// Writes Polygons as the polygon text file Name in Dir; its path, or empty.
std::string TextFileOf(const std::string& dir, const char* name, const TPolygonList& polygons) {
  const std::string path = dir + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return {};
  const bool written = WritePolygonText(out, polygons);
  return std::fclose(out) == 0 && written ? path : std::string();
}

/// Peak resident size of this process image in kB (VmHWM), 0 when unknown.
long PeakResidentKilobytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(status);
  return kb;
}

/// Loads FileName through the load command; prints seconds, peak RSS,
/// dialogs and polygons.
int LoadOnce(const std::string& fileName) {
  TScopedFakeDialogs dialogs;
  dialogs.Fake.OpenAnswers.push_back(fileName);
  TFileDialogRequest openDialog;
  const auto start = std::chrono::steady_clock::now();
  LoadCommand(openDialog, {});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.4f %ld %zu %zu\n", seconds, PeakResidentKilobytes(), dialogs.Fake.Errors.size(),
              Polygons.size());
  std::fflush(stdout);
  // Ends without releasing the surface: the time is the load's alone.
  std::_Exit(0);
}

/// Runs this program on FileName; false when the child failed or a polygon
/// text file took more than 64 MiB plus 10 times its size.
bool Measure(const char* name, const std::string& fileName) {
  int out[2];
  if (pipe(out) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl("/proc/self/exe", "hostile_files_bench", fileName.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char line[256] = {};
  ssize_t got = 0, n;
  while (got < static_cast<ssize_t>(sizeof line) - 1 &&
         (n = read(out[0], line + got, sizeof line - 1 - static_cast<size_t>(got))) > 0) {
    got += n;
  }
  close(out[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::printf("%-30s failed\n", name);
    return false;
  }
  double seconds = 0;
  long kb = 0;
  size_t shown = 0, polygons = 0;
  std::sscanf(line, "%lf %ld %zu %zu", &seconds, &kb, &shown, &polygons);
  std::error_code ec;
  const bool text = fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ".txt") == 0;
  const auto size = std::filesystem::is_regular_file(fileName, ec)
                        ? std::filesystem::file_size(fileName, ec)
                        : std::uintmax_t{0};
  const double limitMB = 64 + 10.0 * static_cast<double>(size) / (1 << 20);
  const bool within = !text || kb / 1024.0 < limitMB;
  std::printf("%-30s %10.4f s %10.1f MB %8zu %10zu %10.1f MB%s\n", name, seconds, kb / 1024.0,
              shown, polygons, size / 1048576.0,
              text ? (within ? "  below limit" : "  OVER LIMIT") : "");
  return within;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return LoadOnce(argv[1]);

  std::string dir = (std::filesystem::temp_directory_path() / "kalv-hostile-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  struct TCase {
    const char* Name;
    std::string (*Make)(const std::string&);
  };
  const TCase cases[] = {
      {"FIFO (.kvd)", hostile::MakeFifoKvd},
      {"FIFO (.txt)", hostile::MakeFifoTxt},
      {"link to /dev/zero (.kvd)", hostile::MakeDevZero},
      {"directory (.txt)", hostile::MakeDirectory},
      {"surface + 3 GiB sparse tail", hostile::MakeSparseTail},
      {"line of 100000 vertices", hostile::MakeLongLine},
      {"count flood (3000000; 10 MB)", hostile::MakeCountFlood},
      {"10 MB of digits", hostile::MakeDigits},
      {"NUL and invalid UTF-8 text", hostile::MakeNulText},
      {"1000000 lines of 1 (2 MB)", hostile::MakeDialogFlood},
      {"12 before one group", hostile::MakeCountPastItsGroups},
      {"count line 10 MB", hostile::MakeCountLine10MB},
      {"count line 100 MB", hostile::MakeCountLine100MB},
      {"ten count lines of 10 MB", hostile::MakeTenCountLines},
      {"count line 1 GB", hostile::MakeCountLine1GB},
      {"5000 squares + 1000 triangles",
       [](const std::string& d) {
         return TextFileOf(d, "stapel1.txt", tree_inputs::StackedSquaresAndTriangles(5000, 1000));
       }},
      {"20000 squares + 1000 triangles",
       [](const std::string& d) {
         return TextFileOf(d, "stapel2.txt", tree_inputs::StackedSquaresAndTriangles(20000, 1000));
       }},
      {"199000 squares + 1000 triangl.",
       [](const std::string& d) {
         return TextFileOf(d, "stapel3.txt", tree_inputs::StackedSquaresAndTriangles(199000, 1000));
       }},
      {"20000 parallel 100-gons",
       [](const std::string& d) {
         return TextFileOf(d, "hundert.txt", tree_inputs::ParallelHundredGons(20000));
       }},
      {"200000 scattered triangles",
       [](const std::string& d) {
         return TextFileOf(d, "verstreut.txt", tree_inputs::ScatteredTriangles(200000));
       }},
      {"100000 identical triangles",
       [](const std::string& d) {
         return TextFileOf(d, "gleich1.txt", tree_inputs::IdenticalTriangles(100000));
       }},
      {"1000000 identical triangles",
       [](const std::string& d) {
         return TextFileOf(d, "gleich2.txt", tree_inputs::IdenticalTriangles(1000000));
       }},
  };
  std::printf("%-30s %12s %13s %8s %10s %13s\n", "case", "time", "peak RSS", "dialogs", "polygons",
              "file size");
  // A process that loads nothing, for the resident size every row includes.
  bool ok = Measure("(empty .txt file)", hostile::Written(dir + "/leer.txt", ""));
  for (const TCase& c : cases) {
    const std::string path = c.Make(dir);
    ok = !path.empty() && Measure(c.Name, path) && ok;
    // The large files go as soon as they were measured.
    std::error_code removed;
    if (!path.empty()) std::filesystem::remove(path, removed);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ok ? 0 : 1;
}
