#include "formats/read_file.h"

#include "tests/unit/formats/file_test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

// A file that is not read keeps why: the failed call with its errno, or the
// reason in words for a name that is no regular file.
TEST(ReadFile, KeepsWhyAFileIsNotRead) {
  TTempDir dir;
  TReadFile missing(dir.File("fehlt.kvd"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Failure().Call, "stat");
  EXPECT_EQ(missing.Failure().Error, ENOENT);
  EXPECT_EQ(DescribeFailure(missing.Failure()),
            "stat(" + dir.File("fehlt.kvd") + "): No such file or directory");

  std::filesystem::create_directory(dir.File("ordner.kvd"));
  TReadFile folder(dir.File("ordner.kvd"));
  EXPECT_FALSE(folder.IsOpen());
  EXPECT_EQ(DescribeFailure(folder.Failure()), dir.File("ordner.kvd") + ": keine reguläre Datei");

  ASSERT_EQ(mkfifo(dir.File("rohr.txt").c_str(), 0600), 0);
  TReadFile pipe(dir.File("rohr.txt"));
  EXPECT_FALSE(pipe.IsOpen());
  EXPECT_EQ(pipe.Failure().Reason, "keine reguläre Datei");

  WriteBytes(dir.File("gut.kvd"), "abc");
  TReadFile good(dir.File("gut.kvd"));
  char bytes[4];
  EXPECT_TRUE(good.ReadExact(bytes, 3));
  EXPECT_FALSE(good.ReadExact(bytes, 1)) << "the end of the file";
  EXPECT_FALSE(good.Failure().Failed()) << "the end is no failure";
  // A moved file keeps its failure.
  TReadFile moved(std::move(missing));
  EXPECT_EQ(moved.Failure().Call, "stat");
}

// A file that an ordinary user may not read: the open's own reason, also
// when later calls on the thread have changed errno.
TEST(ReadFile, AFileThatMayNotBeReadKeepsTheReasonOfItsOpen) {
  TTempDir dir;
  const std::string path = dir.File("geheim.kvd");
  WriteBytes(path, "abc");
  chmod(path.c_str(), 0000);
  chmod(dir.Path().c_str(), 0755);
  // Root may read anything: try it as an ordinary user in a child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
    TReadFile file(path);
    errno = EAGAIN;
    if (file.IsOpen()) _exit(1);
    _exit(DescribeFailure(file.Failure()) == "open(" + path + "): Permission denied" ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
