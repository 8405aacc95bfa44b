#include "app/app_core_default_extension.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultExtensionTest, AppendsOnlyToNamesWithoutExtension) {
  struct TCase {
    const char* Name;
    const char* Extension;
    const char* Expected;
  };
  const TCase cases[] = {
      {"/tmp/surface", "kvd", "/tmp/surface.kvd"},
      {"/tmp/surface", ".kvd", "/tmp/surface.kvd"},
      {"/tmp/surface.txt", "kvd", "/tmp/surface.txt"},
      {"/tmp/surface.", "kvd", "/tmp/surface."},
      {"/tmp/a.b/surface", "kvd", "/tmp/a.b/surface.kvd"},  // a dot in a folder is no extension
      {"surface", "kvd", "surface.kvd"},
      {"/tmp/surface", "", "/tmp/surface"},
      {"/tmp/surface.txt.kvd", "kvd", "/tmp/surface.txt.kvd"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(WithDefaultExtension(c.Name, c.Extension), c.Expected) << c.Name << " " << c.Extension;
}

}  // namespace
