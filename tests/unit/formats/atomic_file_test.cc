#include "formats/atomic_file.h"

#include "file_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

size_t EntriesIn(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, NewFileGetsUmaskedModeAndNoTempStays) {
  TTempDir dir;
  const std::string path = dir.File("neu.kvd");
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
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, ReplacedFileKeepsItsMode) {
  TTempDir dir;
  const std::string path = dir.File("alt.txt");
  WriteBytes(path, "old contents");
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
  fs::create_directory(dir.File("ordner"));
  TAtomicFile directory(dir.File("ordner"));
  EXPECT_FALSE(directory.IsOpen());
  EXPECT_FALSE(directory.Commit());
  EXPECT_TRUE(fs::is_directory(dir.File("ordner")));
}

TEST(AtomicFile, FileWithoutWritePermissionIsNotReplaced) {
  TTempDir dir;
  const std::string path = dir.File("schreibgeschuetzt.kvd");
  WriteBytes(path, "old");
  chmod(path.c_str(), 0444);
  chmod(dir.Path().c_str(), 0777);
  // Root may write anything: try it as an ordinary user in a child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
    TAtomicFile f(path);
    const bool replaced = f.IsOpen() && f.Write("new") && f.Commit();
    _exit(replaced ? 1 : 0);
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
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "new");
}

TEST(AtomicFile, StreamWritesCountToo) {
  TTempDir dir;
  const std::string path = dir.File("s.txt");
  TAtomicFile f(path);
  ASSERT_NE(f.Stream(), nullptr);
  std::fputs("via stream", f.Stream());
  EXPECT_TRUE(f.Good());
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(ReadBytes(path), "via stream");
}

/// Runs Body in a child process as an ordinary user (root may write
/// anything); its exit code, or -1 when it did not exit.
int AsOrdinaryUser(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(99);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

/// Writes Text to Path through a TAtomicFile: true when committed.
bool Save(const std::string& path, const std::string& text) {
  TAtomicFile f(path);
  return f.IsOpen() && f.Write(text) && f.Commit();
}

/// With or without unnamed temporary files (the fallback of file systems
/// that have none), for the tests that hold in both.
class AtomicFileMode : public testing::TestWithParam<bool> {
protected:
  AtomicFileMode() { UseUnnamedTempFiles(GetParam()); }
  ~AtomicFileMode() override { UseUnnamedTempFiles(true); }
  TTempDir dir_;
};

TEST_P(AtomicFileMode, LongestNamesSaveNewAndOverAnOldFile) {
  for (size_t length : {246u, 250u, 255u}) {
    const std::string path = dir_.File(std::string(length - 4, 'n') + ".kvd");
    ASSERT_TRUE(Save(path, "first")) << length;
    EXPECT_EQ(ReadBytes(path), "first");
    ASSERT_TRUE(Save(path, "second")) << length;
    EXPECT_EQ(ReadBytes(path), "second");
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
  ASSERT_TRUE(Save(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);
}

TEST_P(AtomicFileMode, ASaveInProgressIsNoLeftover) {
  const std::string path = dir_.File("f.kvd");
  TAtomicFile first(path);
  ASSERT_TRUE(first.Write("first"));
  if (GetParam()) {
    EXPECT_EQ(EntriesIn(dir_.Path()), 0u);  // nothing shows while it writes
  }
  {
    // A second save meanwhile (another instance of the program) leaves the
    // first one's file alone.
    TAtomicFile second(path);
    if (second.IsOpen()) {
      second.Write("second");
      EXPECT_TRUE(second.Commit());
    }
  }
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
      if (Save(dir.File("neu.kvd"), "x") && dirMode == 0555) return 2;  // no new names
      return Save(path, "new") ? 0 : 1;
    });
    chmod(dir.Path().c_str(), 0700);
    EXPECT_EQ(code, 0) << std::oct << dirMode;
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), 0666u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("neu.kvd")) && dirMode == 0555);
  }
}

INSTANTIATE_TEST_SUITE_P(TempFiles, AtomicFileMode, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Unnamed" : "Named");
                         });

}  // namespace
