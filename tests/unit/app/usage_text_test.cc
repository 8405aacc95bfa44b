#include "app/usage_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The text is the golden file's, byte for byte (the real-window test checks
// the program's standard output against the same file).
TEST(UsageTextTest, IsTheGoldenFile) {
  std::ifstream in(KALV_FIXTURES "/usage.txt", std::ios::binary);
  ASSERT_TRUE(in) << KALV_FIXTURES "/usage.txt";
  const std::string golden(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(UsageText(), golden);
  // Fifteen lines, each with its line end.
  EXPECT_EQ(std::count(golden.begin(), golden.end(), '\n'), 15);
  EXPECT_EQ(golden.back(), '\n');
}

}  // namespace
