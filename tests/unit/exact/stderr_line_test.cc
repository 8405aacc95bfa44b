#include "exact/stderr_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A line is the prefix, the text as it is (a file name may hold "%" or
// "\"), and one line end.
TEST(StderrLine, IsThePrefixTheTextAsItIsAndOneLineEnd) {
  const char* texts[] = {"Der Speicher reicht nicht aus.", "", "open(/tmp/100%s \\n.kvd): x",
                         "zwei\nZeilen"};
  for (const char* text : texts) {
    testing::internal::CaptureStderr();
    PrintErrorLine(text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("Kalvendor: ") + text + "\n");
  }
}

}  // namespace
