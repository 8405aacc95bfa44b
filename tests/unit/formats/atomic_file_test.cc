#include "formats/atomic_file.h"

#include "file_test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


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

}  // namespace
