#include "app/default_extension.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

TEST(DefaultExtensionTest, AppendsOnlyToNamesWithoutExtension) {
  struct TCase {
    const char* Name;
    const char* Extension;
    const char* Expected;
  };
  const TCase cases[] = {
      {"/nonexistent-dir/surface", "kvd", "/nonexistent-dir/surface.kvd"},
      {"/nonexistent-dir/surface", ".kvd", "/nonexistent-dir/surface.kvd"},
      {"/tmp/surface.txt", "kvd", "/tmp/surface.txt"},
      {"/tmp/surface.", "kvd", "/tmp/surface."},
      {"/tmp/a.b/surface", "kvd", "/tmp/a.b/surface.kvd"},  // a dot in a folder is no extension
      {"nonexistent-surface", "kvd", "nonexistent-surface.kvd"},
      {"/tmp/surface", "", "/tmp/surface"},
      {"/tmp/surface.txt.kvd", "kvd", "/tmp/surface.txt.kvd"},
      // Backslash and colon are characters of a Linux file name: the dot
      // before them still starts an extension, as it always did here.
      {"/nonexistent-dir/a.b\\c", "kvd", "/nonexistent-dir/a.b\\c"},
      {"/nonexistent-dir/notiz.2024:v1", "kvd", "/nonexistent-dir/notiz.2024:v1"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(WithDefaultExtension(c.Name, c.Extension), c.Expected)
        << c.Name << " " << c.Extension;
}

TEST(DefaultExtensionTest, ExistingFileWithoutExtensionKeepsItsName) {
  char dir[] = "/tmp/kalv_defext_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string name = std::string(dir) + "/flaeche";
  { std::ofstream(name) << "x"; }
  EXPECT_EQ(WithDefaultExtension(name, "kvd"), name);
  EXPECT_EQ(WithDefaultExtension(name + "2", "kvd"), name + "2.kvd");
  std::remove(name.c_str());
  rmdir(dir);
}

}  // namespace
