#include "view/gl_version.h"

#include <gtest/gtest.h>

namespace {

TEST(GLVersionNumber, FirstTwoDigitsOfTheText) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"1.2.1", 12},
      {"2.1.2 NVIDIA 390.48", 21},
      {"1.1", 11},
      {"4.6.0", 46},
      {"4.5 (Compatibility Profile) Mesa 22.3.6", 45},
      {"1.0", 10},
      {"", 0},
      {"OpenGL", 0},
      {"Version 2", 2},
      {"v0.9", 9},   // a leading zero digit still counts as a digit
      {"10.2", 10},  // only two digits are read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GLVersionNumber(c.text), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(GLVersionNumber(nullptr), 0);
}

}  // namespace
