/*
 * Tests TAtomicFile, which saves by writing a temporary file (unnamed, or named with a ".kalv-"
 * prefix in the target's folder) and puts it in the target's place only on Commit; when the folder
 * may not be written but the file may, it writes the file in place. Each object is used in one
 * order: construct with the target path, check IsOpen, write through Write or Stream, call
 * WriterFailed if a writer saw an error, then Commit; dropping it uncommitted keeps the old file.
 * Failure() holds the first failed call, and DescribeFailure turns it into text.
 * UseUnnamedTempFiles is a process-wide switch, so each fixture that changes it sets it back to
 * true when destroyed. TFileSizeLimit and TFullDisk make chosen calls fail, and forked children
 * drop root so that permission checks apply.
 */
#include "formats/atomic_file.h"

#include "tests/unit/formats/file_test_support.h"
#include "tests/unit/formats/full_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type
// bits, so results compare directly with values such as 0640.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Counts only the direct entries of Dir, hidden names included, so a leftover ".kalv-" temporary
// file raises the count above the one expected file.
size_t EntriesIn(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

/// Runs Body in a child process as an ordinary user (root may write
/// anything); its exit code, or -1 when it did not exit.
int AsOrdinaryUser(const std::function<int()>& body) {
  // The fork confines setuid to the child, so the parent keeps root and can restore directory
  // modes afterwards.
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Exit code 99 means root could not be dropped; Body's own result passes through _exit, so
    // only its low 8 bits reach the parent.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(99);
    _exit(body());
  }
  int status = 0;
  // A child that was killed by a signal, or a failed waitpid, both give -1.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(AtomicFile, NewFileGetsUmaskedModeAndNoTempStays) {
  TTempDir dir;
  const std::string path = dir.File("neu.kvd");
  // With umask 027 a new file gets 0666 & ~027 = 0640; the old umask is restored only after the
  // object is destroyed.
  const mode_t old = umask(027);
  {
    TAtomicFile f(path);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.Write("abc"));
    EXPECT_TRUE(f.Commit());
  }
  umask(old);
  EXPECT_EQ(ReadBytes(path), "abc");
  EXPECT_EQ(ModeOf(path), 0640u);
  // One entry means the temporary file did not outlive the commit.
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, ReplacedFileKeepsItsMode) {
  TTempDir dir;
  const std::string path = dir.File("alt.txt");
  WriteBytes(path, "old contents");
  // The replacement takes over the old file's 0604 rather than a mode from the umask.
  chmod(path.c_str(), 0604);
  TAtomicFile f(path);
  ASSERT_TRUE(f.Write("new"));
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(ModeOf(path), 0604u);
}

TEST(AtomicFile, WithoutCommitTheOldFileStaysAndTheTempGoes) {
  TTempDir dir;
  const std::string path = dir.File("alt.kvd");
  WriteBytes(path, "old");
  {
    TAtomicFile f(path);
    ASSERT_TRUE(f.Write("half"));
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, FailedWriteKeepsOldFile) {
  TTempDir dir;
  const std::string path = dir.File("alt.kvd");
  WriteBytes(path, "old");
  const std::string big(1 << 20, 'x');
  bool committed = true;
  {
    // The 1 MiB write exceeds the 4096 limit; Write's result is ignored because the failure must
    // also come out of Commit.
    TFileSizeLimit limit(4096);
    TAtomicFile f(path);
    ASSERT_TRUE(f.IsOpen());
    f.Write(big);
    committed = f.Commit();
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, MissingDirectoryOrDirectoryTargetFails) {
  TTempDir dir;
  TAtomicFile missing(dir.File("fehlt/datei.kvd"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(missing.Write("x"));
  EXPECT_FALSE(missing.Commit());
  // The first failed call is kept: the temporary file in the missing folder.
  EXPECT_EQ(missing.Failure().Call, "open");
  EXPECT_EQ(missing.Failure().Error, ENOENT);
  EXPECT_EQ(missing.Failure().Path.rfind(dir.File("fehlt/.kalv-"), 0), 0u);
  // A directory as the target is refused and left in place, and the reason is a text, not a failed
  // call.
  fs::create_directory(dir.File("ordner"));
  TAtomicFile directory(dir.File("ordner"));
  EXPECT_FALSE(directory.IsOpen());
  EXPECT_FALSE(directory.Commit());
  EXPECT_TRUE(fs::is_directory(dir.File("ordner")));
  EXPECT_EQ(DescribeFailure(directory.Failure()), dir.File("ordner") + ": keine reguläre Datei");
  // The link names itself, so opening it fails with ELOOP, which is reported as the open call's
  // error text.
  fs::create_symlink("schleife", dir.File("schleife"));
  TAtomicFile loop(dir.File("schleife"));
  EXPECT_FALSE(loop.IsOpen());
  EXPECT_EQ(DescribeFailure(loop.Failure()),
            "open(" + dir.File("schleife") + "): Too many levels of symbolic links");
}

TEST(AtomicFile, FileWithoutWritePermissionIsNotReplaced) {
  TTempDir dir;
  const std::string path = dir.File("schreibgeschuetzt.kvd");
  WriteBytes(path, "old");
  chmod(path.c_str(), 0444);
  // The directory is open to all, so only the file's own 0444 can stop the replacement, and the
  // reason must name access.
  chmod(dir.Path().c_str(), 0777);
  // Root may write anything: try it as an ordinary user in a child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 refused for the expected reason, 1 replaced, 2 refused for another reason, 3
    // root could not be dropped.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
    TAtomicFile f(path);
    const bool replaced = f.IsOpen() && f.Write("new") && f.Commit();
    if (replaced) _exit(1);
    _exit(DescribeFailure(f.Failure()) == "access(" + path + "): Permission denied" ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  TTempDir dir;
  const std::string target = dir.File("ziel.kvd");
  const std::string link = dir.File("verweis.kvd");
  WriteBytes(target, "old");
  fs::create_symlink(target, link);
  TAtomicFile f(link);
  ASSERT_TRUE(f.Write("new"));
  ASSERT_TRUE(f.Commit());
  // The link is followed, not overwritten: the target gets the new bytes and the link itself is
  // unchanged.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "new");
}

/// How a save reaches its file through symbolic links.
struct TLinkCase {
  const char* Name;
  /// Makes the links in Dir and returns the name the save is given.
  std::function<std::string(const TTempDir&)> Make;
  /// Where the bytes must land (relative to Dir); empty when the save fails.
  const char* Lands;
};

// Gives gtest a readable name for each parameter instead of a byte dump.
void PrintTo(const TLinkCase& c, std::ostream* os) { *os << c.Name; }

class AtomicFileLinks : public testing::TestWithParam<TLinkCase> {
protected:
  // Restores the default, so that a mode set inside the test does not leak into later tests.
  ~AtomicFileLinks() override { UseUnnamedTempFiles(true); }
};

TEST_P(AtomicFileLinks, TheLinkStaysAndTheFileItNamesIsWritten) {
  // Each case runs in both temporary-file modes, each with a fresh directory.
  for (const bool unnamed : {true, false}) {
    UseUnnamedTempFiles(unnamed);
    TTempDir dir;
    fs::create_directory(dir.File("sub"));
    const std::string name = GetParam().Make(dir);
    // Records every link and what it points to before the save, so that afterwards each can be
    // checked unchanged.
    std::vector<std::pair<std::string, fs::path>> linksBefore;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
      if (entry.is_symlink())
        linksBefore.emplace_back(entry.path(), fs::read_symlink(entry.path()));

    TAtomicFile f(name);
    const bool saved = f.IsOpen() && f.Write("new") && f.Commit();

    const std::string lands = GetParam().Lands;
    EXPECT_EQ(saved, !lands.empty()) << (unnamed ? "unnamed" : "named");
    if (!lands.empty()) {
      EXPECT_EQ(ReadBytes(dir.File(lands)), "new");
    }
    // Every link is still the same link, and nothing else came beside them.
    for (const auto& [link, points] : linksBefore) {
      EXPECT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_EQ(fs::read_symlink(link), points) << link;
    }
    // Counts regular files in the whole tree: exactly one where the bytes landed, or none when the
    // save failed, so no temporary file and no stray target may remain.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
      if (!entry.is_symlink() && !entry.is_directory()) ++files;
    EXPECT_EQ(files, lands.empty() ? 0u : 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileLinks,
    testing::Values(TLinkCase{"DanglingRelative",
                              [](const TTempDir& d) {
                                // A relative target is resolved from the link's directory, so
                                // "sub/neu.kvd" creates dir/sub/neu.kvd.
                                fs::create_symlink("sub/neu.kvd", d.File("verweis.kvd"));
                                return d.File("verweis.kvd");
                              },
                              "sub/neu.kvd"},
                    TLinkCase{"DanglingAbsolute",
                              [](const TTempDir& d) {
                                fs::create_symlink(d.File("neu.txt"), d.File("verweis.txt"));
                                return d.File("verweis.txt");
                              },
                              "neu.txt"},
                    TLinkCase{"DanglingChainThroughADirectory",
                              [](const TTempDir& d) {
                                // A relative link counts from the directory it lives in.
                                fs::create_symlink("../ende.kvd", d.File("sub/zwei"));
                                // eins points to sub/zwei, which points to "../ende.kvd" counted
                                // from sub, so the new file is dir/ende.kvd.
                                fs::create_symlink("sub/zwei", d.File("eins"));
                                return d.File("eins");
                              },
                              "ende.kvd"},
                    TLinkCase{"DanglingIntoAMissingDirectory",
                              [](const TTempDir& d) {
                                // The link's target lies in a directory that does not exist, so
                                // the save must fail and create nothing.
                                fs::create_symlink("fehlt/neu.kvd", d.File("verweis.kvd"));
                                return d.File("verweis.kvd");
                              },
                              ""},
                    TLinkCase{"LoopOfTwo",
                              [](const TTempDir& d) {
                                fs::create_symlink("b", d.File("a"));
                                fs::create_symlink("a", d.File("b"));
                                return d.File("a");
                              },
                              ""},
                    TLinkCase{"LinkToItself",
                              [](const TTempDir& d) {
                                fs::create_symlink("selbst", d.File("selbst"));
                                return d.File("selbst");
                              },
                              ""},
                    TLinkCase{"ChainLongerThanTheSystemFollows",
                              [](const TTempDir& d) {
                                // Builds l0 -> l1 -> ... -> l45, where l45 does not exist: 45
                                // links in a row.
                                for (int i = 0; i < 45; ++i) {
                                  const std::string next = std::to_string(i + 1),
                                                    here = std::to_string(i);
                                  fs::create_symlink(std::string("l").append(next),
                                                     d.File(std::string("l").append(here)));
                                }
                                return d.File("l0");
                              },
                              ""}),
    [](const testing::TestParamInfo<TLinkCase>& info) { return std::string(info.param.Name); });

TEST(AtomicFile, InPlaceSaveThatDoesNotFitKeepsTheOldContents) {
  // A writable file in a directory nobody may write is written in place; a
  // size limit below the new size must fail before the old bytes change.
  TTempDir dir;
  const std::string path = dir.File("frei.kvd");
  const std::string old(10000, 'o');
  WriteBytes(path, old);
  chmod(path.c_str(), 0666);
  // With the directory 0555 and the file 0666, only an in-place write is possible.
  chmod(dir.Path().c_str(), 0555);
  const int code = AsOrdinaryUser([&] {
    TFileSizeLimit limit(16384);
    TAtomicFile f(path);
    if (!f.IsOpen()) return 2;
    f.Write(std::string(1 << 20, 'n'));
    if (f.Commit()) return 1;
    // The reservation must fail with EFBIG before any old byte changes; exit codes 1, 2 and 3 tell
    // the other outcomes apart.
    return DescribeFailure(f.Failure()) == "posix_fallocate(" + path + "): File too large" ? 0 : 3;
  });
  // Makes the directory writable again so its entries can be removed.
  chmod(dir.Path().c_str(), 0700);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, InPlaceSaveShorterAndLongerThanTheOldFile) {
  TTempDir dir;
  const std::string path = dir.File("frei.txt");
  WriteBytes(path, std::string(5000, 'o'));
  chmod(path.c_str(), 0664);  // the child keeps group 0, so it may write
  chmod(dir.Path().c_str(), 0555);
  const int code = AsOrdinaryUser([&] {
    // The sizes shrink below the old 5000 bytes, empty the file, grow past it, then shrink again,
    // so an in-place write must also cut off old bytes; the letters are 'd', 'a', 'i' (70000 % 26
    // = 8) and 'm'.
    for (const size_t size : {size_t{3}, size_t{0}, size_t{70000}, size_t{12}}) {
      TAtomicFile f(path);
      if (!f.IsOpen() || !f.Write(std::string(size, 'a' + size % 26)) || !f.Commit()) return 1;
      if (ReadBytes(path) != std::string(size, 'a' + size % 26)) return 2;
    }
    return 0;
  });
  chmod(dir.Path().c_str(), 0700);
  EXPECT_EQ(code, 0);
  // The last save wrote 12 bytes of 'a' + 12, which is 'm'.
  EXPECT_EQ(ReadBytes(path), std::string(12, 'a' + 12));
  EXPECT_EQ(ModeOf(path), 0664u);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, StreamWritesCountToo) {
  TTempDir dir;
  const std::string path = dir.File("s.txt");
  TAtomicFile f(path);
  ASSERT_NE(f.Stream(), nullptr);
  // Bytes written directly through the FILE* count as much as those from Write.
  std::fputs("via stream", f.Stream());
  EXPECT_TRUE(f.Good());
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(ReadBytes(path), "via stream");
}

/// Writes Text to Path through a TAtomicFile: true when committed.
bool Save(const std::string& path, const std::string& text) {
  TAtomicFile f(path);
  // Short-circuits: nothing is written unless the file opened, and nothing is committed after a
  // failed write.
  return f.IsOpen() && f.Write(text) && f.Commit();
}

/// With or without unnamed temporary files (the fallback of file systems
/// that have none), for the tests that hold in both.
class AtomicFileMode : public testing::TestWithParam<bool> {
protected:
  // gtest allows GetParam in the fixture constructor, so the mode is set before dir_ or any
  // TAtomicFile exists.
  AtomicFileMode() { UseUnnamedTempFiles(GetParam()); }
  ~AtomicFileMode() override { UseUnnamedTempFiles(true); }
  TTempDir dir_;
};

TEST_P(AtomicFileMode, LongestNamesSaveNewAndOverAnOldFile) {
  for (size_t length : {246u, 250u, 255u}) {
    // Each length counts the whole name, extension included: 255 gives 251 'n's plus ".kvd".
    const std::string path = dir_.File(std::string(length - 4, 'n') + ".kvd");
    ASSERT_TRUE(Save(path, "first")) << length;
    EXPECT_EQ(ReadBytes(path), "first");
    ASSERT_TRUE(Save(path, "second")) << length;
    EXPECT_EQ(ReadBytes(path), "second");
    // Removing the target must leave the directory empty, so neither save left a temporary file.
    std::filesystem::remove(path);
    EXPECT_EQ(EntriesIn(dir_.Path()), 0u) << length;
  }
}

TEST_P(AtomicFileMode, AKilledSaveKeepsTheOldFileAndItsLeftoverGoesAtTheNextSave) {
  const std::string path = dir_.File("bild.png");
  WriteBytes(path, "old");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TAtomicFile f(path);
    // The flush pushes the 100000 bytes into the temporary file; the child is then killed before
    // Commit or any destructor can run.
    if (!f.Write(std::string(100000, 'x')) || std::fflush(f.Stream()) != 0) _exit(1);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadBytes(path), "old");
  // An unnamed file vanishes with its writer; a named one stays until the
  // next save to the same target.
  EXPECT_EQ(EntriesIn(dir_.Path()), GetParam() ? 1u : 2u);
  // The next save to the same target removes the leftover named file.
  ASSERT_TRUE(Save(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);
}

TEST_P(AtomicFileMode, ASaveInProgressIsNoLeftover) {
  const std::string path = dir_.File("f.kvd");
  // first stays open while the second save runs, so its temporary file exists throughout.
  TAtomicFile first(path);
  ASSERT_TRUE(first.Write("first"));
  if (GetParam()) {
    EXPECT_EQ(EntriesIn(dir_.Path()), 0u);  // nothing shows while it writes
  }
  {
    // A second save meanwhile (another instance of the program) leaves the
    // first one's file alone.
    TAtomicFile second(path);
    // The second save may fail to open; if it opens it must commit.
    if (second.IsOpen()) {
      second.Write("second");
      EXPECT_TRUE(second.Commit());
    }
  }
  // first commits last, so its contents win, and one entry means neither save left a temporary
  // file.
  EXPECT_TRUE(first.Commit());
  EXPECT_EQ(ReadBytes(path), "first");
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);
}

TEST_P(AtomicFileMode, WritableFileInADirectoryThatMayNotBeWrittenIsWrittenInPlace) {
  // Read-only: nobody may add names; sticky: nobody may replace root's file.
  for (const mode_t dirMode : {0555, 01777}) {
    TTempDir dir;
    const std::string path = dir.File("frei.kvd");
    WriteBytes(path, "old contents");
    chmod(path.c_str(), 0666);
    chmod(dir.Path().c_str(), dirMode);
    const int code = AsOrdinaryUser([&] {
      // In the 0555 directory a new file must fail, otherwise the child returns 2; in the sticky
      // directory it may succeed.
      if (Save(dir.File("neu.kvd"), "x") && dirMode == 0555) return 2;  // no new names
      return Save(path, "new") ? 0 : 1;
    });
    chmod(dir.Path().c_str(), 0700);
    EXPECT_EQ(code, 0) << std::oct << dirMode;
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), 0666u);
    // neu.kvd may exist only in the sticky directory.
    EXPECT_FALSE(std::filesystem::exists(dir.File("neu.kvd")) && dirMode == 0555);
  }
}

INSTANTIATE_TEST_SUITE_P(TempFiles, AtomicFileMode, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           // Names the instances Unnamed and Named after the mode.
                           return std::string(info.param ? "Unnamed" : "Named");
                         });

/// One call that runs out of room while an old file is replaced.
struct TFullDiskCase {
  const char* Name;
  // Call and Nth are handed to TFullDisk to choose which call fails and on which occurrence.
  TDiskCall Call;
  int Nth;
  bool Unnamed;      // with an unnamed temporary file, else a named one
  const char* Said;  // the call the reason names
};

void PrintTo(const TFullDiskCase& c, std::ostream* os) { *os << c.Name; }

class AtomicFileOnAFullDisk : public testing::TestWithParam<TFullDiskCase> {
protected:
  AtomicFileOnAFullDisk() { UseUnnamedTempFiles(GetParam().Unnamed); }
  ~AtomicFileOnAFullDisk() override { UseUnnamedTempFiles(true); }
  TTempDir dir_;
};

// The stream is written on a helper thread, as the PNG encoder writes it,
// and the committing thread's errno says something else meanwhile: the
// reason is the failed call's own, and the old file stays whole.
TEST_P(AtomicFileOnAFullDisk, KeepsTheFailedCallsOwnReasonAndTheOldFile) {
  const TFullDiskCase& c = GetParam();
  const std::string path = dir_.File("alt.png");
  WriteBytes(path, "old");
  // Lines, as the writers write them: the stream's buffer fills several times.
  const std::string line(1000, 'n');
  // The failure is armed before the TAtomicFile is built, so every call the object makes is
  // counted.
  TFullDisk disk(c.Call, c.Nth);
  TAtomicFile f(path);
  ASSERT_TRUE(f.IsOpen());
  bool written = true;
  // 100 lines of 1000 bytes, 100000 bytes in all, written until the first short write, then
  // flushed.
  std::thread writer([&] {
    for (int i = 0; i < 100 && written; ++i)
      written = std::fwrite(line.data(), 1, line.size(), f.Stream()) == line.size();
    written = written && std::fflush(f.Stream()) == 0;
  });
  writer.join();
  errno = EAGAIN;  // what the calling thread's own calls left behind
  // WriterFailed is called only when the thread saw a short write or a failed flush; the reason
  // comes from the failed call, not from the EAGAIN just set.
  if (!written) f.WriterFailed();
  EXPECT_FALSE(f.Commit());
  // Struck confirms that the chosen call really failed, so the test did not pass by chance.
  EXPECT_TRUE(disk.Struck());
  EXPECT_EQ(DescribeFailure(f.Failure()),
            std::string(c.Said) + "(" + path + "): No space left on device");
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u) << "no temporary file stays";
}

// linkat appears only with unnamed temporary files; write, fsync and rename are tested in both
// modes except the first write.
INSTANTIATE_TEST_SUITE_P(
    Calls, AtomicFileOnAFullDisk,
    testing::Values(TFullDiskCase{"FirstWrite", TDiskCall::Write, 1, true, "write"},
                    TFullDiskCase{"ThirdWrite", TDiskCall::Write, 3, true, "write"},
                    TFullDiskCase{"ThirdWriteNamed", TDiskCall::Write, 3, false, "write"},
                    TFullDiskCase{"Sync", TDiskCall::Sync, 1, true, "fsync"},
                    TFullDiskCase{"SyncNamed", TDiskCall::Sync, 1, false, "fsync"},
                    TFullDiskCase{"Link", TDiskCall::Link, 1, true, "linkat"},
                    TFullDiskCase{"Rename", TDiskCall::Rename, 1, true, "rename"},
                    TFullDiskCase{"RenameNamed", TDiskCall::Rename, 1, false, "rename"}),
    [](const testing::TestParamInfo<TFullDiskCase>& info) { return std::string(info.param.Name); });

TEST(AtomicFile, InPlaceSaveOnAFullDiskKeepsTheReasonAndTheOldContents) {
  TTempDir dir;
  const std::string path = dir.File("frei.kvd");
  WriteBytes(path, "old contents");
  chmod(path.c_str(), 0666);
  chmod(dir.Path().c_str(), 0555);
  // The reservation fails before a byte changes; a failed overwrite after
  // it leaves the old bytes, in a file the reservation has made longer.
  for (const auto& [call, said] : {std::pair{TDiskCall::Allocate, "posix_fallocate"},
                                   std::pair{TDiskCall::PWrite, "pwrite"}}) {
    TFullDisk disk(call, 1);
    // said is copied into the capture because a C++17 lambda cannot capture a structured binding.
    const int code = AsOrdinaryUser([&, said = said] {
      TAtomicFile f(path);
      if (!f.IsOpen() || !f.Write(std::string(20000, 'n'))) return 2;
      errno = EAGAIN;
      if (f.Commit()) return 1;
      return DescribeFailure(f.Failure()) ==
                     std::string(said) + "(" + path + "): No space left on device"
                 ? 0
                 : 3;
    });
    EXPECT_EQ(code, 0) << said;
    const std::string now = ReadBytes(path);
    // Only the first 12 bytes are compared, since after a failed pwrite the file may be longer
    // than before.
    EXPECT_EQ(now.substr(0, 12), "old contents") << said;
    if (call == TDiskCall::Allocate) {
      EXPECT_EQ(now.size(), 12u);
    }
  }
  // Made writable again after the loop so the directory can be counted and removed.
  chmod(dir.Path().c_str(), 0700);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

}  // namespace
