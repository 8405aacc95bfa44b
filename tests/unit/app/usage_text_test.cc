#include "app/usage_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

TEST(UsageTextTest, FifteenLinesWithTheirIndents) {
  std::vector<std::string> lines;
  std::istringstream in(UsageText());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 15u);
  ASSERT_EQ(UsageText().back(), '\n');

  const std::pair<size_t, std::string> expected[15] = {
      {0, "Kalvendor kann die folgenden Kommandozeilen-Optionen verarbeiten:"},
      {2, "Kalvendor [-m<Samples>] [-w<Breite>] [-h<H\xc3\xb6he>] [-p<Polynom>]"},
      {19, "[<Dateiname>]"},
      {0, ""},
      {2, "-m<Samples>: Aktiviert Multisampling mit <Samples> Samples pro Pixel"},
      {2, "-w<Breite>: Setzt die Breite der Zeichenfl\xc3\xa4" "che auf <Breite> Pixel"},
      {2, "-h<H\xc3\xb6he>: Setzt die H\xc3\xb6he der Zeichenfl\xc3\xa4" "che auf <H\xc3\xb6he> Pixel"},
      {2, "-p<Polynom>: Zeichnet nach dem Programmstart die zum tropischen Polynom"},
      {15, "<Polynom> geh\xc3\xb6rige tropische Fl\xc3\xa4" "che"},
      {2, "<Dateiname>: \xc3\x96" "ffnet nach dem Programmstart die Datei <Dateiname>"},
      {0, ""},
      {0, "Beispiele:"},
      {2, "./Kalvendor -m4 -w800 -h600 -p\"max{0,x,y,z,x+y}\""},
      {2, "./Kalvendor -w1024 -h768 Surface.kvd"},
      {0, ""},
  };
  for (size_t i = 0; i < 15; ++i)
    EXPECT_EQ(lines[i], std::string(expected[i].first, ' ') + expected[i].second) << "line " << i + 1;
}

}  // namespace
