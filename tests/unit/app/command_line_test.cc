/*
 * Tests ParseCommandLine on vectors of parameters. They check the defaults, options written as a
 * flag with its value in the same parameter, the fallback for unusable sizes, and that only the
 * first copy of each option counts. They also check that the first parameter that is not taken as
 * an option becomes the file name, and that the polynomial and the file can both be given.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TParams = std::vector<std::string>;

/// The parameters as failure messages show them: each quoted, so that an
/// empty one and blanks are seen.
std::string Quoted(const TParams& params) {
  std::string text;
  // The first parameter gets no leading blank; text is never empty after it, since even an empty
  // parameter adds two quotes: {"a", ""} gives "a" "".
  for (const std::string& p : params) text += (text.empty() ? "\"" : " \"") + p + "\"";
  return text;
}

TEST(CommandLineTest, NoParametersGiveTheDefaults) {
  const TCommandLine line = ParseCommandLine({});
  EXPECT_EQ(line.Samples, 1);
  EXPECT_EQ(line.ScreenWidth, 900);
  EXPECT_EQ(line.ScreenHeight, 650);
  EXPECT_FALSE(line.Polynomial);
  EXPECT_FALSE(line.FileName);
}

TEST(CommandLineTest, ReadsEveryOptionWithoutBlank) {
  const TCommandLine line = ParseCommandLine({"-m4", "-w800", "-h600", "-pmax{0,x,y,z,x+y}"});
  EXPECT_EQ(line.Samples, 4);
  EXPECT_EQ(line.ScreenWidth, 800);
  EXPECT_EQ(line.ScreenHeight, 600);
  EXPECT_EQ(line.Polynomial, "max{0,x,y,z,x+y}");
  EXPECT_FALSE(line.FileName);
}

TEST(CommandLineTest, SizesOfZeroOrLessOrUnreadableBecomeDefaults) {
  // Each value makes both sizes fall back: zero, negative, non-numeric, empty, a bare "$", or
  // beyond 32 bits. The last one reads as 0 and so takes the default too.
  for (const std::string value : {"0", "-5", "abc", "", "$", "99999999999"}) {
    const TCommandLine line = ParseCommandLine({"-w" + value, "-h" + value});
    SCOPED_TRACE(Quoted({"-w" + value, "-h" + value}));
    EXPECT_EQ(line.ScreenWidth, 900);
    EXPECT_EQ(line.ScreenHeight, 650);
  }
  // "$" starts a hexadecimal value: 4 * 256 = 1024.
  EXPECT_EQ(ParseCommandLine({"-w$400"}).ScreenWidth, 1024);
  EXPECT_EQ(ParseCommandLine({"-h100000"}).ScreenHeight, 100000);  // no upper limit
}

TEST(CommandLineTest, UnreadableSampleCountIsZero) {
  // Samples has no fallback: an unreadable value stays 0 and a negative one is kept.
  EXPECT_EQ(ParseCommandLine({"-mx"}).Samples, 0);
  EXPECT_EQ(ParseCommandLine({"-m-3"}).Samples, -3);
}

TEST(CommandLineTest, FirstOptionWinsAndRepeatsAreFileCandidates) {
  const TCommandLine line = ParseCommandLine({"-m4", "-m8"});
  EXPECT_EQ(line.Samples, 4);
  // The second "-m" is not read as an option, so as the first other parameter it becomes the file
  // name.
  EXPECT_EQ(line.FileName, "-m8");
}

TEST(CommandLineTest, FirstOtherParameterIsTheFile) {
  struct TCase {
    TParams Params;
    std::optional<std::string> File;
    int32_t Width;
  };
  // A value is read only from the same parameter as its flag, so a separate "800" is a plain
  // parameter.
  const TCase cases[] = {
      {{"-w", "800"}, "800", 900},   // a blank leaves the option empty
      {{"-W800"}, "-W800", 900},     // options are case-sensitive
      {{"-x", "a.kvd"}, "-x", 900},  // unknown options are candidates
      {{"a.kvd", "b.kvd", "-w640"}, "a.kvd", 640},
      {{"-w640", "-w320", "a.kvd"}, "-w320", 640},
      {{"-"}, "-", 900},
      {{""}, "", 900},  // an empty parameter is a file name too
  };
  for (const TCase& c : cases) {
    const TCommandLine line = ParseCommandLine(c.Params);
    SCOPED_TRACE(Quoted(c.Params));
    EXPECT_EQ(line.FileName, c.File);
    EXPECT_EQ(line.ScreenWidth, c.Width);
  }
}

TEST(CommandLineTest, PolynomialAndFileAreBothReported) {
  const TCommandLine line = ParseCommandLine({"-pmax{0,x}", "s.kvd"});
  EXPECT_EQ(line.Polynomial, "max{0,x}");
  EXPECT_EQ(line.FileName, "s.kvd");
}

TEST(CommandLineTest, EmptyPolynomialIsStillGiven) {
  const TCommandLine line = ParseCommandLine({"-p"});
  ASSERT_TRUE(line.Polynomial);
  EXPECT_EQ(*line.Polynomial, "");
}

TEST(CommandLineTest, ValuesMayStartLikeOptions) {
  // "-p" takes the rest of its parameter even when that looks like another option, so "-w7" is
  // still read.
  const TCommandLine line = ParseCommandLine({"-p-w5", "-w7"});
  EXPECT_EQ(line.Polynomial, "-w5");
  EXPECT_EQ(line.ScreenWidth, 7);
}

}  // namespace
