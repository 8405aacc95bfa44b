#include "commands/file_error_dialogs.h"

#include "tests/unit/formats/file_test_support.h"
#include "tests/unit/formats/full_disk.h"
#include "tests/unit/commands/command_test.h"
#include "tests/inputs/polygons.h"

#include "commands/polygon_text_commands.h"
#include "commands/pov_export_command.h"
#include "commands/surface_file_commands.h"
#include "formats/png_export.h"
#include "formats/svg_export.h"
#include "platform/worker_thread.h"
#include "scene/state.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <numeric>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using FileErrorDialogs = CommandTest;

TEST_F(FileErrorDialogs, QuoteTheFullNameAndPrintTheReasonBeside) {
  testing::internal::CaptureStderr();
  ShowReadError("/home/u/f l.kvd", CallFailure("open", "/home/u/f l.kvd", ENOENT));
  ShowWriteError("/x/y.txt", ReasonFailure("/x/y.txt", "keine reguläre Datei"));
  ShowWriteError("/x/z.txt", TFileFailure{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kalvendor: open(/home/u/f l.kvd): No such file or directory\n"
            "Kalvendor: /x/y.txt: keine reguläre Datei\n"
            "Kalvendor: /x/z.txt: Grund unbekannt\n");
  ASSERT_EQ(fake_.Errors.size(), 3u);
  EXPECT_EQ(fake_.Errors[0],
            "Beim Lesen aus Datei \"/home/u/f l.kvd\" ist ein Fehler aufgetreten.");
  EXPECT_EQ(fake_.Errors[1], "Beim Schreiben in Datei \"/x/y.txt\" ist ein Fehler aufgetreten.");
}

/// How a writer handed to WriteFileOrShowError ends.
enum class TWriterEnd { Writes, Fails, RunsOutOfMemory, HitsTheSizeLimit };

struct TWriteCase {
  const char* Name;
  TWriterEnd End;
  bool InMissingFolder;
  bool Written;  // the new bytes replace the old file, no dialog
  /// The reason line on stderr, "{}" standing for the file's name (or, for
  /// the missing folder, for that folder).
  const char* Reason;
};

void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.Name; }

/// The two ways of writing a file: on the calling thread, or on a helper
/// while the calling thread reports progress.
using TWriteFunction = bool (*)(const std::string&, const TStreamWriter&);

class WriteFileOrShowErrorCase
    : public CommandTest,
      public testing::WithParamInterface<std::tuple<TWriteCase, TWriteFunction>> {};

TEST_P(WriteFileOrShowErrorCase, ReplacesTheFileWholeOrShowsTheWriteError) {
  const TWriteCase& c = std::get<0>(GetParam());
  const TWriteFunction writeFile = std::get<1>(GetParam());
  const std::string name = dir_.File(c.InMissingFolder ? "fehlt/neu.txt" : "alt.txt");
  if (!c.InMissingFolder) WriteBytes(name, "alt");
  int calls = 0;
  testing::internal::CaptureStderr();
  bool ok = false;
  {
    // A limit below the new bytes (and above the captured stderr): the
    // write fails with EFBIG, also for root.
    std::optional<TFileSizeLimit> limit;
    if (c.End == TWriterEnd::HitsTheSizeLimit) limit.emplace(1000);
    ok = writeFile(name, [&](std::FILE* out) -> bool {
      ++calls;
      std::fputs("neu", out);
      if (c.End == TWriterEnd::HitsTheSizeLimit) std::fputs(std::string(2000, ' ').c_str(), out);
      if (c.End == TWriterEnd::RunsOutOfMemory) throw std::bad_alloc();
      return c.End != TWriterEnd::Fails;
    });
  }
  std::string reason = c.Reason;
  const std::string shown = c.InMissingFolder ? dir_.File("fehlt") : name;
  if (const size_t at = reason.find("{}"); at != std::string::npos) reason.replace(at, 2, shown);
  const std::string printed = testing::internal::GetCapturedStderr();
  if (c.InMissingFolder) {
    // The temporary file's name in that folder is the one that cannot be made.
    EXPECT_EQ(printed.rfind("Kalvendor: open(" + shown + "/.kalv-", 0), 0u) << printed;
    EXPECT_NE(printed.find(".tmp): No such file or directory\n"), std::string::npos) << printed;
  } else {
    EXPECT_EQ(printed, reason);
  }
  EXPECT_EQ(ok, c.Written);
  EXPECT_EQ(calls, c.InMissingFolder ? 0 : 1) << "a file that cannot be created is not written";
  if (c.Written) {
    EXPECT_TRUE(fake_.Errors.empty());
    EXPECT_EQ(ReadBytes(name), "neu");
  } else {
    ASSERT_EQ(fake_.Errors.size(), 1u);
    EXPECT_EQ(fake_.Errors[0],
              "Beim Schreiben in Datei \"" + name + "\" ist ein Fehler aufgetreten.");
    if (!c.InMissingFolder) {
      EXPECT_EQ(ReadBytes(name), "alt");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WriteFileOrShowErrorCase,
    testing::Combine(
        testing::Values(TWriteCase{"Written", TWriterEnd::Writes, false, true, ""},
                        TWriteCase{"WriterFails", TWriterEnd::Fails, false, false,
                                   "Kalvendor: {}: der Inhalt konnte nicht erzeugt werden\n"},
                        TWriteCase{"OutOfMemory", TWriterEnd::RunsOutOfMemory, false, false,
                                   "Kalvendor: {}: Speicher reicht nicht\n"},
                        TWriteCase{"SizeLimit", TWriterEnd::HitsTheSizeLimit, false, false,
                                   "Kalvendor: write({}): File too large\n"},
                        TWriteCase{"FolderMissing", TWriterEnd::Writes, true, false, ""}),
        testing::Values(&WriteFileOrShowError, &WriteFileInBackgroundOrShowError)),
    [](const testing::TestParamInfo<std::tuple<TWriteCase, TWriteFunction>>& info) {
      return std::string(std::get<0>(info.param).Name) +
             (std::get<1>(info.param) == &WriteFileOrShowError ? "" : "OnHelper");
    });

/// The SVG export's writer as its command runs it, with a plain projection
/// in place of the live view's.
void SaveSVGDrawing(const std::string& fileName) {
  std::vector<int32_t> order(Polygons.size());
  std::iota(order.begin(), order.end(), 0);
  const TWindowProjection project = [](const TVertex& v, double& x, double& y) {
    x = 450 + 10 * v.X;
    y = 325 + 10 * v.Y;
    return true;
  };
  WriteFileInBackgroundOrShowError(fileName, [&](std::FILE* out) {
    return WriteSVGDocument(out, order, project, Polygons, TSVGPage{900, 650, 1.0});
  });
}

/// The PNG export's writer as its command runs it, with noise in place of
/// the rendered tiles: the calling thread fills the strips while the
/// encoder writes the file on its helper thread, and the windows' event
/// handling in between leaves errno as it likes.
void SavePNGImage(const std::string& fileName) {
  WriteFileOrShowError(fileName, [](std::FILE* out) {
    constexpr int32_t w = 64, h = 32, s = 4;
    constexpr std::chrono::milliseconds wait{5};
    TPNGStripEncoder encoder(out, w, h, s);
    uint32_t noise = 12345u;
    for (int32_t ty = s - 1; ty >= 0; --ty) {
      uint8_t* strip = nullptr;
      while (!strip) {
        if (!encoder.Ok()) return false;
        strip = encoder.FreeStrip(wait);
        errno = EAGAIN;
      }
      for (std::size_t i = 0; i < RawStripBytes(w, h, s); ++i) {
        noise = noise * 1103515245u + 12345u;
        strip[i] = static_cast<uint8_t>(noise >> 24);
      }
      encoder.Submit();
    }
    while (true) {
      const std::optional<bool> written = encoder.Finish(wait);
      errno = EAGAIN;
      if (written) return *written;
    }
  });
}

/// One format's save as the save command calls it.
struct TFormatCase {
  const char* Name;
  const char* FileName;
  void (*Save)(const std::string& fileName);
};

void PrintTo(const TFormatCase& c, std::ostream* os) { *os << c.Name; }

class FullDisk : public CommandTest, public testing::WithParamInterface<TFormatCase> {};

// Each write of the save in turn, then the sync and the rename, runs out of
// room: the line on stderr gives that call's own reason, whichever thread
// made it, the write-error dialog shows and the old file stays.
TEST_P(FullDisk, EveryFailedCallOfASaveShowsItsOwnReasonAndKeepsTheOldFile) {
  const TFormatCase& c = GetParam();
  for (int i = 0; i < 300; ++i)
    Polygons.push_back(
        test_inputs::PolygonOf({{i * 0.25, 0, 1}, {0, i * 0.5, 2}, {1, 1, i * 0.125}}));
  const std::string name = dir_.File(c.FileName);
  // The calling thread's own calls while it reports progress.
  fake_.OnProgress = [] { errno = EAGAIN; };
  int writes = 0;
  {
    const TFullDisk counting(TDiskCall::Write, 0);
    c.Save(name);
    writes = counting.Calls();
  }
  ASSERT_TRUE(fake_.Errors.empty());
  const std::string saved = ReadBytes(name);
  ASSERT_GE(writes, 2) << "the file takes more than one write";

  struct TStrike {
    TDiskCall Call;
    int Nth;
    std::string Said;
  };
  std::vector<TStrike> strikes;
  for (int k = 1; k <= writes; ++k) strikes.push_back({TDiskCall::Write, k, "write"});
  strikes.push_back({TDiskCall::Sync, 1, "fsync"});
  strikes.push_back({TDiskCall::Rename, 1, "rename"});
  for (const TStrike& strike : strikes) {
    const std::string at = strike.Said + " " + std::to_string(strike.Nth);
    WriteBytes(name, "alt");
    fake_.Errors.clear();
    testing::internal::CaptureStderr();
    {
      const TFullDisk disk(strike.Call, strike.Nth);
      c.Save(name);
      EXPECT_TRUE(disk.Struck()) << at;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Kalvendor: " + strike.Said + "(" + name + "): No space left on device\n")
        << at;
    ASSERT_EQ(fake_.Errors.size(), 1u) << at;
    EXPECT_EQ(fake_.Errors[0],
              "Beim Schreiben in Datei \"" + name + "\" ist ein Fehler aufgetreten.")
        << at;
    EXPECT_EQ(ReadBytes(name), "alt") << at;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1) << at;
  }
  // With room again the same bytes are written.
  fake_.Errors.clear();
  c.Save(name);
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_TRUE(ReadBytes(name) == saved);
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDisk,
                         testing::Values(TFormatCase{"SurfaceFile", "f.kvd", &SaveSurfaceFile},
                                         TFormatCase{"PolygonText", "f.txt", &ExportTXT},
                                         TFormatCase{"POVScene", "f.pov", &ExportPOV},
                                         TFormatCase{"SVGDrawing", "f.svg", &SaveSVGDrawing},
                                         TFormatCase{"PNGImage", "f.png", &SavePNGImage}),
                         [](const testing::TestParamInfo<TFormatCase>& info) {
                           return std::string(info.param.Name);
                         });

// A file that cannot be read: the reader's failed call with its own reason.
TEST_F(FileErrorDialogs, AReadersFailedCallIsPrintedWithItsOwnReason) {
  WriteBytes(dir_.File("datei"), "x");
  const struct {
    const char* Name;
    const char* Printed;
  } cases[] = {{"datei/f.kvd", "stat({}): Not a directory"},
               {"datei/f.txt", "stat({}): Not a directory"},
               {"fehlt.txt", "stat({}): No such file or directory"}};
  for (const auto& c : cases) {
    const std::string name = dir_.File(c.Name);
    std::string printed = c.Printed;
    printed.replace(printed.find("{}"), 2, name);
    testing::internal::CaptureStderr();
    errno = 0;
    if (name.ends_with(".txt")) LoadTXT(name, {});
    else LoadSurfaceFile(name, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kalvendor: " + printed + "\n") << c.Name;
  }
  EXPECT_EQ(fake_.Errors.size(), 3u);
}

using WriteFileInBackground = CommandTest;

TEST_F(WriteFileInBackground, TheCallerReportsProgressWithIdleHeldWhileTheHelperWrites) {
  const std::string name = dir_.File("lang.kvd");
  // The writer ends only after the calling thread has reported progress
  // three times: the windows' events are handled while it runs.
  std::atomic<int> reports{0};
  std::atomic<bool> idleWhileReporting{false};
  fake_.OnProgress = [&] {
    if (Idle.load(std::memory_order_acquire)) idleWhileReporting = true;
    ++reports;
  };
  std::thread::id writerThread;
  const bool ok = WriteFileInBackgroundOrShowError(name, [&](std::FILE* out) {
    writerThread = std::this_thread::get_id();
    while (reports.load() < 3) std::this_thread::yield();
    return std::fputs("neu", out) >= 0;
  });
  EXPECT_TRUE(ok);
  EXPECT_NE(writerThread, std::this_thread::get_id());
  EXPECT_GE(reports.load(), 3);
  EXPECT_FALSE(idleWhileReporting.load()) << "a drag or load could change what is written";
  ASSERT_FALSE(fake_.Progress.empty());
  EXPECT_EQ(fake_.Progress.front().first, "Datei \"" + name + "\" wird geschrieben …");
  EXPECT_EQ(fake_.ProgressEnds, 1);
  EXPECT_TRUE(Idle.load());
  EXPECT_TRUE(NeedsRedraw.load());
  EXPECT_EQ(ReadBytes(name), "neu");
}

TEST_F(WriteFileInBackground, WhileOtherWorkHoldsTheSurfaceItWritesOnTheCallingThread) {
  const std::string name = dir_.File("neu.txt");
  Idle.store(false);
  std::thread::id writerThread;
  EXPECT_TRUE(WriteFileInBackgroundOrShowError(name, [&](std::FILE* out) {
    writerThread = std::this_thread::get_id();
    return std::fputs("neu", out) >= 0;
  }));
  EXPECT_EQ(writerThread, std::this_thread::get_id());
  EXPECT_FALSE(Idle.load()) << "the other work gives Idle back";
  EXPECT_EQ(ReadBytes(name), "neu");
  Idle.store(true);
}

// Without a helper thread both ways write on the calling thread, and the
// file is written whole all the same.
TEST_F(WriteFileInBackground, WithoutAHelperThreadItWritesOnTheCallingThread) {
  for (const TWriteFunction writeFile :
       {&WriteFileOrShowError, &WriteFileInBackgroundOrShowError}) {
    const std::string name = dir_.File("ohne.kvd");
    TScopedThreadStartFailure failure(EAGAIN);
    std::thread::id writerThread;
    EXPECT_TRUE(writeFile(name, [&](std::FILE* out) {
      writerThread = std::this_thread::get_id();
      return std::fputs("neu", out) >= 0;
    }));
    EXPECT_EQ(writerThread, std::this_thread::get_id());
    EXPECT_TRUE(fake_.Errors.empty());
    EXPECT_TRUE(Idle.load());
    EXPECT_EQ(ReadBytes(name), "neu");
  }
}

}  // namespace
