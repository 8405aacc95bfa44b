/*
 * Tests WritePOVScene, which turns a TPOVScene (zoom, background colour, opacity) and a polygon
 * list into POV-Ray scene text. The text has a fixed head with the camera, light and background,
 * then one texture declaration per polygon, then a union of polygon entries and a closing object.
 * The fixture holds scene_ and polygons_, which each test changes before calling Export; Export
 * writes into a TMemoryFile and returns the text. Other tests check that writing stops with false
 * at the first failed write, and that only the scene handed in counts, not the program's global
 * Zoom and Opacity.
 */
#include "formats/pov_export.h"

#include "scene/state.h"
#include "tests/unit/formats/export_test_streams.h"
#include "tests/inputs/polygons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits on '\n' with getline, so a final newline adds no empty last entry: the last element is
// "object {Surface}", which the index checks below rely on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// A polygon in the colour (R, G, B) with Alpha.
TPolygon Polygon(TVertexList vertices, double r, double g, double b, double alpha) {
  return test_inputs::PolygonOf(std::move(vertices), {r, g, b}, alpha);
}

class PovExportTest : public ::testing::Test {
protected:
  /// Writes the scene and the polygons that the test set up.
  bool WriteScene(std::FILE* out) { return WritePOVScene(out, scene_, polygons_); }

  // EXPECT_TRUE only records a failed write; the text written so far is still returned, so a later
  // comparison shows how far the writer got.
  std::string Export() {
    TMemoryFile out;
    EXPECT_TRUE(WriteScene(out.Get()));
    return out.Text();
  }

  /// The scene at the program's start values unless a test changes it.
  TPOVScene scene_{kStartZoom, kStartBackgroundColor, 1.0};
  TPolygonList polygons_;
};

// The full output for no polygons is 14 lines: the head, then a Surface union with nothing but a
// blank line inside it.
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
  // -150 + 3 * 50 gives Zoom 0. The camera z is -Zoom, a negative zero, which prints as
  // "-0.0000000000000000"; the light at -Zoom + 1 prints as 1.
  for (int i = 0; i < 3; ++i) scene_.Zoom += 50;  // three zoom steps of +50 from -150
  const auto lines = Lines(Export());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2],
            "camera {location <0,0,-0.0000000000000000> direction <0,0,-1> look_at <0,0,-1>}");
  EXPECT_EQ(lines[4], "light_source {<0,0,1.0000000000000000> rgb <1.0, 1.0, 1.0>*2}");
}

// The colour is written as given, with no clamping: 12.34 and -2.5 pass through unchanged.
TEST_F(PovExportTest, BackgroundComesFromBackgroundColor) {
  scene_.Background = {0.0, 12.34, -2.5};
  const auto lines = Lines(Export());
  EXPECT_EQ(lines[6],
            "background {rgb <0.0000000000000000,12.3400000000000000,-2.5000000000000000>}");
}

// The transmit value t is 1 - Opacity * alpha. For polygon 0, 1 - 0.9 * 1 gives 0.1; for polygon
// 2, 1 - 0.9 * 0.5 gives 0.55.
TEST_F(PovExportTest, EveryPolygonInListOrderWithTextureAndUnionEntry) {
  const TVertexList tri = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  polygons_ = {Polygon({{5, 6, 7}, {8, 9, 10}, {11, 12, 13}, {14, 15, 16}}, 0.1, 0.2, 0.3, 1),
               Polygon(tri, 0.6, 0.5, 1.0, 1), Polygon(tri, 0.6, 0.5, 1.0, 0.5),
               Polygon(tri, 0.6, 0.5, 1.0, 1)};
  scene_.Opacity = 0.9;
  const auto lines = Lines(Export());
  // 8 head lines, 5 per texture, 3 union lines, 5 per polygon, 3 closing lines.
  ASSERT_EQ(lines.size(), 8u + 5 * 4 + 3 + 5 * 4 + 3);

  EXPECT_EQ(lines[8], "#declare Texture_Polygon0 =");
  EXPECT_EQ(lines[9], "texture {");
  EXPECT_EQ(lines[10], "  pigment {color rgbt <0.1000000000000000,0.2000000000000000,"
                       "0.3000000000000000,0.1000000000000000>}");
  EXPECT_EQ(lines[11], "}");
  EXPECT_EQ(lines[12], "");
  // Opacity 0.9 times alpha 0.5: t = 0.55.
  EXPECT_EQ(lines[8 + 5 * 2 + 2], "  pigment {color rgbt <0.6000000000000000,0.5000000000000000,"
                                  "1.0000000000000000,0.5500000000000000>}");
  EXPECT_EQ(lines[8 + 5 * 3], "#declare Texture_Polygon3 =");

  const std::size_t u = 8 + 5 * 4;
  EXPECT_EQ(lines[u], "#declare Surface =");
  EXPECT_EQ(lines[u + 1], "union {");
  EXPECT_EQ(lines[u + 2], "");
  EXPECT_EQ(lines[u + 3], "  polygon {");
  EXPECT_EQ(lines[u + 4], "    4, <5.0000000000000000, 6.0000000000000000, 7.0000000000000000>, "
                          "<8.0000000000000000, 9.0000000000000000, 10.0000000000000000>, "
                          "<11.0000000000000000, 12.0000000000000000, 13.0000000000000000>, "
                          "<14.0000000000000000, 15.0000000000000000, 16.0000000000000000>");
  EXPECT_EQ(lines[u + 5], "    texture {Texture_Polygon0}");
  EXPECT_EQ(lines[u + 6], "  }");
  EXPECT_EQ(lines[u + 7], "");
  // Polygon entries start at u + 3 and take 5 lines each ("  polygon {", count and vertices,
  // texture reference, "  }", blank), so the fourth entry starts at 46.
  const std::size_t p3 = u + 3 + 5 * 3;
  EXPECT_EQ(lines[p3 + 1], "    3, <1.0000000000000000, 0.0000000000000000, 0.0000000000000000>, "
                           "<0.0000000000000000, 1.0000000000000000, 0.0000000000000000>, "
                           "<0.0000000000000000, 0.0000000000000000, 1.0000000000000000>");
  EXPECT_EQ(lines[p3 + 2], "    texture {Texture_Polygon3}");
  // The last three lines close the union, leave a blank line and place the Surface object.
  EXPECT_EQ(lines[lines.size() - 3], "}");
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines[lines.size() - 1], "object {Surface}");
}

// The start draw colour prints as 0.6, 0.5, 1.0. Opacity 1 gives t 0, and opacity 0.9 gives 1 -
// 0.9, which is just under 0.1 in binary but prints as 0.1 at 16 decimals.
TEST_F(PovExportTest, StartUpColourAtFullAndReducedOpacity) {
  polygons_ = {Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, kStartDrawColor.R, kStartDrawColor.G,
                       kStartDrawColor.B, 1)};
  struct Case {
    double opacity;
    const char* t;
  };
  for (const Case c : {Case{1.0, "0.0000000000000000"}, Case{0.9, "0.1000000000000000"}}) {
    scene_.Opacity = c.opacity;
    EXPECT_EQ(Lines(Export())[10],
              std::string("  pigment {color rgbt <0.6000000000000000,0.5000000000000000,"
                          "1.0000000000000000,") +
                  c.t + ">}")
        << c.opacity;
  }
}

TEST_F(PovExportTest, PolygonsOutsideTheTreeAreWrittenToo) {
  // The writer takes the list alone, no ordering tree: a polygon that a tree
  // leaves out (two identical ones) is written too.
  polygons_ = {Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 1, 1, 1),
               Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 1, 1, 1)};
  // Both identical polygons get their own texture and entry, so index 1 appears.
  EXPECT_NE(Export().find("texture {Texture_Polygon1}"), std::string::npos);
}

// For each limit the writer must return false. The bytes the failing file accepted must equal the
// first limit bytes of the full output; limit 0 fails on the very first write.
TEST_F(PovExportTest, StopsAtTheFirstLineThatCannotBeWritten) {
  polygons_ = {Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 1, 1, 1)};
  const std::string full = Export();
  for (std::size_t limit : {std::size_t{0}, std::size_t{10}, full.size() / 2, full.size() - 1}) {
    TFailingFile out(limit);
    EXPECT_FALSE(WriteScene(out.Get())) << limit;
    // What was written is the start of the full scene.
    EXPECT_EQ(out.Text, full.substr(0, limit)) << limit;
  }
}

// Only EXPECT macros follow, so the lines that restore the globals at the end always run.
TEST_F(PovExportTest, SceneComesFromWhatIsHandedIn) {
  // The program's state differs from the scene handed in: only the latter
  // counts. (The state is put back at the end; no other test here reads it.)
  const double zoom = Zoom, opacity = Opacity;
  Zoom = -10;
  Opacity = 0.1;
  const TPolygonList polygons = {Polygon({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.5, 0.25, 1, 0.5)};
  TMemoryFile out;
  // Zoom -150 puts the camera at 150. Alpha 0.5 at opacity 0.5 gives t = 1 - 0.25 = 0.75,
  // regardless of the globals set above.
  EXPECT_TRUE(WritePOVScene(out.Get(), TPOVScene{-150, TColor{0.1, 0.2, 0.3}, 0.5}, polygons));
  const std::string text = out.Text();
  EXPECT_NE(text.find("camera {location <0,0,150.0000000000000000>"), std::string::npos);
  EXPECT_NE(text.find(
                "background {rgb <0.1000000000000000,0.2000000000000000,0.3000000000000000>}"),
            std::string::npos);
  EXPECT_NE(text.find("pigment {color rgbt <0.5000000000000000,0.2500000000000000,"
                      "1.0000000000000000,0.7500000000000000>}"),
            std::string::npos);
  EXPECT_NE(text.find("texture {Texture_Polygon0}"), std::string::npos);
  Zoom = zoom;
  Opacity = opacity;
}

}  // namespace
