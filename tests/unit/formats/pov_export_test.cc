#include "formats/pov_export.h"

#include "scene/state.h"
#include "tests/unit/formats/export_test_streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// Writes the scene of the program's state, as the export command does.
bool WriteScene(std::FILE* out) {
  return WritePOVScene(out, TPOVScene{Zoom, BackgroundColor, Opacity}, Polygons);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TPolygon Polygon(TVertexList vertices, double r, double g, double b, double alpha) {
  TPolygon p;
  p.Vertices = std::move(vertices);
  p.R = r;
  p.G = g;
  p.B = b;
  p.Alpha = alpha;
  return p;
}

class PovExportTest : public ::testing::Test {
protected:
  void SetUp() override { ResetSceneState(); }
  void TearDown() override { ResetSceneState(); }

  std::string Export() {
    TMemoryFile out;
    EXPECT_TRUE(WriteScene(out.Get()));
    return out.Text();
  }
};

TEST_F(PovExportTest, StartUpSceneWithoutPolygonsIsTheHeadAndAnEmptyUnion) {
  EXPECT_EQ(Export(),
            "global_settings {max_trace_level 10}\n"
            "\n"
            "camera {location <0,0,150.0000000000000000> direction <0,0,-1> look_at <0,0,-1>}\n"
            "\n"
            "light_source {<0,0,151.0000000000000000> rgb <1.0, 1.0, 1.0>*2}\n"
            "\n"
            "background {rgb <0.8000000000000000,0.8000000000000000,0.8000000000000000>}\n"
            "\n"
            "#declare Surface =\n"
            "union {\n"
            "\n"
            "}\n"
            "\n"
            "object {Surface}\n");
}

TEST_F(PovExportTest, ZoomZeroPutsTheCameraAtMinusZero) {
  Zoom = -150;
  for (int i = 0; i < 3; ++i) Zoom += 50;  // three zoom steps of +50
  const auto lines = Lines(Export());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "camera {location <0,0,-0.0000000000000000> direction <0,0,-1> look_at <0,0,-1>}");
  EXPECT_EQ(lines[4], "light_source {<0,0,1.0000000000000000> rgb <1.0, 1.0, 1.0>*2}");
}

TEST_F(PovExportTest, BackgroundComesFromBackgroundColor) {
  BackgroundColor = {0.0, 12.34, -2.5};
  const auto lines = Lines(Export());
  EXPECT_EQ(lines[6], "background {rgb <0.0000000000000000,12.3400000000000000,-2.5000000000000000>}");
}

TEST_F(PovExportTest, EveryPolygonInListOrderWithTextureAndUnionEntry) {
  const TVertexList tri = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Polygons = {Polygon({{5, 6, 7}, {8, 9, 10}, {11, 12, 13}, {14, 15, 16}}, 0.1, 0.2, 0.3, 1),
              Polygon(tri, 0.6, 0.5, 1.0, 1), Polygon(tri, 0.6, 0.5, 1.0, 0.5),
              Polygon(tri, 0.6, 0.5, 1.0, 1)};
  Opacity = 0.9;
  const auto lines = Lines(Export());
  // 8 head lines, 5 per texture, 3 union lines, 5 per polygon, 3 closing lines.
  ASSERT_EQ(lines.size(), 8u + 5 * 4 + 3 + 5 * 4 + 3);

  EXPECT_EQ(lines[8], "#declare Texture_Polygon0 =");
  EXPECT_EQ(lines[9], "texture {");
  EXPECT_EQ(lines[10],
            "  pigment {color rgbt <0.1000000000000000,0.2000000000000000,"
            "0.3000000000000000,0.1000000000000000>}");
  EXPECT_EQ(lines[11], "}");
  EXPECT_EQ(lines[12], "");
  // Opacity 0.9 times alpha 0.5: t = 0.55.
  EXPECT_EQ(lines[8 + 5 * 2 + 2],
            "  pigment {color rgbt <0.6000000000000000,0.5000000000000000,"
            "1.0000000000000000,0.5500000000000000>}");
  EXPECT_EQ(lines[8 + 5 * 3], "#declare Texture_Polygon3 =");

  const std::size_t u = 8 + 5 * 4;
  EXPECT_EQ(lines[u], "#declare Surface =");
  EXPECT_EQ(lines[u + 1], "union {");
  EXPECT_EQ(lines[u + 2], "");
  EXPECT_EQ(lines[u + 3], "  polygon {");
  EXPECT_EQ(lines[u + 4],
            "    4, <5.0000000000000000, 6.0000000000000000, 7.0000000000000000>, "
            "<8.0000000000000000, 9.0000000000000000, 10.0000000000000000>, "
            "<11.0000000000000000, 12.0000000000000000, 13.0000000000000000>, "
            "<14.0000000000000000, 15.0000000000000000, 16.0000000000000000>");
  EXPECT_EQ(lines[u + 5], "    texture {Texture_Polygon0}");
  EXPECT_EQ(lines[u + 6], "  }");
  EXPECT_EQ(lines[u + 7], "");
  const std::size_t p3 = u + 3 + 5 * 3;
  EXPECT_EQ(lines[p3 + 1],
            "    3, <1.0000000000000000, 0.0000000000000000, 0.0000000000000000>, "
            "<0.0000000000000000, 1.0000000000000000, 0.0000000000000000>, "
            "<0.0000000000000000, 0.0000000000000000, 1.0000000000000000>");
  EXPECT_EQ(lines[p3 + 2], "    texture {Texture_Polygon3}");
  EXPECT_EQ(lines[lines.size() - 3], "}");
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines[lines.size() - 1], "object {Surface}");
}

TEST_F(PovExportTest, StartUpColourAtFullAndReducedOpacity) {
  Polygons = {Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, DrawColor.R, DrawColor.G, DrawColor.B, 1)};
  struct Case {
    double opacity;
    const char* t;
  };
  for (const Case c : {Case{1.0, "0.0000000000000000"}, Case{0.9, "0.1000000000000000"}}) {
    Opacity = c.opacity;
    EXPECT_EQ(Lines(Export())[10],
              std::string("  pigment {color rgbt <0.6000000000000000,0.5000000000000000,"
                          "1.0000000000000000,") + c.t + ">}")
        << c.opacity;
  }
}

TEST_F(PovExportTest, PolygonsOutsideTheTreeAreWrittenToo) {
  Polygons = {Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 1, 1, 1),
              Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 1, 1, 1)};
  PolygonTree = std::make_unique<TPolygonTreeContent>();  // holds only index 0
  PolygonTree->Index = 0;
  EXPECT_NE(Export().find("texture {Texture_Polygon1}"), std::string::npos);
}

TEST_F(PovExportTest, StopsAtTheFirstLineThatCannotBeWritten) {
  Polygons = {Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 1, 1, 1)};
  const std::string full = Export();
  for (std::size_t limit : {std::size_t{0}, std::size_t{10}, full.size() / 2, full.size() - 1}) {
    TFailingFile out(limit);
    EXPECT_FALSE(WriteScene(out.Get())) << limit;
    // What was written is the start of the full scene.
    EXPECT_EQ(out.Text, full.substr(0, limit)) << limit;
  }
}

TEST_F(PovExportTest, SceneComesFromWhatIsHandedIn) {
  // The program's state differs from the scene handed in: only the latter counts.
  Zoom = -10;
  Opacity = 0.1;
  Polygons.clear();
  const TPolygonList polygons = {Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.5, 0.25, 1, 0.5)};
  TMemoryFile out;
  ASSERT_TRUE(WritePOVScene(out.Get(), TPOVScene{-150, TColor{0.1, 0.2, 0.3}, 0.5}, polygons));
  const std::string text = out.Text();
  EXPECT_NE(text.find("camera {location <0,0,150.0000000000000000>"), std::string::npos);
  EXPECT_NE(text.find("background {rgb <0.1000000000000000,0.2000000000000000,0.3000000000000000>}"),
            std::string::npos);
  EXPECT_NE(text.find("pigment {color rgbt <0.5000000000000000,0.2500000000000000,"
                      "1.0000000000000000,0.7500000000000000>}"),
            std::string::npos);
  EXPECT_NE(text.find("texture {Texture_Polygon0}"), std::string::npos);
}

}  // namespace
