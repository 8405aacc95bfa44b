#include "formats/svg_export.h"

#include "scene/state.h"
#include "view/polygon_tree.h"
#include "view/window_projection.h"
#include "tests/unit/formats/export_test_streams.h"
#include "tests/inputs/polygons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The matrices and viewport that the drawing window's OpenGL holds for a
/// window of Width x Height: the perspective of gluPerspective(45, W / H, 1,
/// far plane) and the translation by the start zoom, each entry stored in
/// single precision as OpenGL stores it.
struct TView : TGluProjection {
  TView(int32_t width, int32_t height) {
    const double farPlane = kStartFarPlane;
    for (int i : {0, 5, 10, 15}) Modelview[i] = 1;
    const double radians = 45.0 / 2 * M_PI / 180;
    const double cotangent = std::cos(radians) / std::sin(radians);
    const double aspect = static_cast<double>(width) / height;
    const double deltaZ = farPlane - 1.0;
    Projection[0] = static_cast<float>(cotangent / aspect);
    Projection[5] = static_cast<float>(cotangent);
    Projection[10] = static_cast<float>(-(farPlane + 1.0) / deltaZ);
    Projection[11] = -1;
    Projection[14] = static_cast<float>(-2 * 1.0 * farPlane / deltaZ);
    Modelview[14] = static_cast<float>(kStartZoom);
    Viewport[2] = width;
    Viewport[3] = height;
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using test_inputs::ExampleTriangle;

/// A polygon with the stored normal Normal in the colour (R, G, B).
TPolygon Polygon(TVertexList vertices, TVertex normal, double r, double g, double b) {
  return test_inputs::PolygonWithNormal(std::move(vertices), normal, {r, g, b});
}

TPolygonTree Leaf(int32_t index) {
  auto node = std::make_unique<TPolygonTreeContent>();
  node->Index = index;
  return node;
}

/// The writer is handed everything it writes: the polygons, their tree and
/// the page (the start window size and opacity unless a test changes them).
class SvgExportTest : public ::testing::Test {
protected:
  /// The whole document of what the test set up.
  std::string Document() {
    TMemoryFile out;
    EXPECT_TRUE(WriteSVGDocument(out.Get(), FarToNearOrder(tree_), View(), polygons_, page_));
    return out.Text();
  }

  /// The view of a drawing window of the page's size.
  TView View() const { return TView(page_.Width, page_.Height); }

  /// The polygon elements only, one per line.
  std::vector<std::string> Elements() {
    auto lines = Lines(Document());
    EXPECT_GE(lines.size(), 9u);
    return std::vector<std::string>(lines.begin() + 7, lines.end() - 2);
  }

  /// Shows the polygons through a tree that holds each of them as a Front chain.
  void ShowAllInListOrder() {
    tree_.reset();
    TPolygonTree* link = &tree_;
    for (std::size_t i = 0; i < polygons_.size(); ++i) {
      *link = Leaf(static_cast<int32_t>(i));
      link = &(*link)->Front;
    }
  }

  TPolygonList polygons_;
  TPolygonTree tree_;
  TSVGPage page_{kStartScreenWidth, kStartScreenHeight, 1.0};
};

TEST_F(SvgExportTest, EmptyTreeGivesTheNineLines) {
  EXPECT_EQ(Document(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"  "
                        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
                        "<svg xmlns=\"http://www.w3.org/2000/svg\"\n"
                        "     xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                        "xmlns:ev=\"http://www.w3.org/2001/xml-events\"\n"
                        "     version=\"1.1\" baseProfile=\"full\"\n"
                        "     width=\"900\" height=\"650\" >\n"
                        "\n"
                        "\n"
                        "</svg>\n");
}

TEST_F(SvgExportTest, ExampleTriangleAtStartUpView) {
  polygons_ = {ExampleTriangle()};
  ShowAllInListOrder();
  const auto elements = Elements();
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0],
            "<polygon points=\"562.08849 325.00000 450.00000 212.91151 450.00000 325.00000\" "
            "fill=\"rgb(125,104,208)\" fill-opacity=\"1.0000000000\" />");
}

TEST_F(SvgExportTest, OpacityScalesAlphaOnly) {
  polygons_ = {ExampleTriangle()};
  polygons_[0].Alpha = 0.5;
  ShowAllInListOrder();
  for (const auto& [opacity, text] :
       std::vector<std::pair<double, std::string>>{{0.7, "0.3500000000"}, {1.0, "0.5000000000"}}) {
    page_.Opacity = opacity;
    EXPECT_EQ(Elements()[0],
              "<polygon points=\"562.08849 325.00000 450.00000 212.91151 450.00000 325.00000\" "
              "fill=\"rgb(125,104,208)\" fill-opacity=\"" +
                  text + "\" />");
  }
  polygons_[0].Alpha = 1;
  page_.Opacity = 0.7;
  EXPECT_NE(Elements()[0].find("fill-opacity=\"0.7000000000\""), std::string::npos);
}

TEST_F(SvgExportTest, ShadeAndColourRounding) {
  const TVertexList tri = {{20, 0, 10}, {0, 20, 10}, {0, 0, 20}};
  struct Case {
    TVertex normal;
    double r, g, b;
    const char* fill;
  };
  const Case cases[] = {
      {{0, 0, 5}, 0.6, 0.5, 1.0, "rgb(153,128,255)"},   // facing; 127.5 gives 128
      {{0, 0, -5}, 0.6, 0.5, 1.0, "rgb(153,128,255)"},  // facing away: |N.Z|
      {{1, 2, 0}, 0.6, 0.5, 1.0, "rgb(0,0,0)"},         // edge-on
      {{0, 0, 0}, 0.6, 0.5, 1.0, "rgb(0,0,0)"},         // zero normal: shade 0
      {{0, 0, 1}, 2.0, 1.5, 2.5, "rgb(510,382,638)"},   // above 1; halves to even
      // 2^62: an integer past 64 bits in plain decimal; negatives; -0 is 0
      {{0, 0, 1}, 4611686018427387904.0, -0.6, -0.001, "rgb(1175979934698983915520,-153,0)"},
  };
  for (const Case& c : cases) {
    polygons_ = {Polygon(tri, c.normal, c.r, c.g, c.b)};
    ShowAllInListOrder();
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_NE(elements[0].find(std::string("fill=\"") + c.fill + "\""), std::string::npos)
        << elements[0];
  }
}

TEST_F(SvgExportTest, ElementsFollowTheTreeFarToNear) {
  const TVertexList tri = {{20, 0, 10}, {0, 20, 10}, {0, 0, 20}};
  for (int i = 0; i < 5; ++i) polygons_.push_back(Polygon(tri, {0, 0, 1}, i / 8.0, 0, 0));
  // Root 2; Back 0 with Front 1; Front 4 with Back 3: in order 0 1 2 3 4.
  tree_ = Leaf(2);
  tree_->Back = Leaf(0);
  tree_->Back->Front = Leaf(1);
  tree_->Front = Leaf(4);
  tree_->Front->Back = Leaf(3);
  const auto elements = Elements();
  ASSERT_EQ(elements.size(), 5u);
  const char* fills[] = {"rgb(0,0,0)", "rgb(32,0,0)", "rgb(64,0,0)", "rgb(96,0,0)", "rgb(128,0,0)"};
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(elements[i].find(fills[i]), std::string::npos) << i << ": " << elements[i];
}

TEST_F(SvgExportTest, DeepTreeDoesNotExhaustTheStack) {
  polygons_ = {ExampleTriangle()};
  // A chain of Back links, 200000 deep, all showing polygon 0.
  tree_ = Leaf(0);
  TPolygonTreeContent* node = tree_.get();
  for (int i = 0; i < 200000; ++i) {
    node->Back = Leaf(0);
    node = node->Back.get();
  }
  EXPECT_EQ(Elements().size(), 200001u);
}

TEST_F(SvgExportTest, UnprojectableVertexLeavesOutItsPolygon) {
  // With Zoom -150 a vertex at z = 150 has eye depth 0.
  polygons_ = {ExampleTriangle(),
               Polygon({{20, 0, 10}, {0, 20, 150}, {0, 0, 20}}, {0, 0, 1}, 1, 1, 1),
               ExampleTriangle()};
  ShowAllInListOrder();
  const auto elements = Elements();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0], elements[1]);
}

TEST_F(SvgExportTest, OutsideTheWindowIsNotClipped) {
  polygons_ = {Polygon({{-200, 0, 0}, {0, 200, 0}, {0, 0, 0}}, {0, 0, 1}, 1, 1, 1)};
  ShowAllInListOrder();
  const std::string e = Elements()[0];
  EXPECT_EQ(e.rfind("<polygon points=\"-", 0), 0u) << e;
  // Second point above the top edge: negative y.
  EXPECT_NE(e.find(" 450.00000 -"), std::string::npos) << e;
}

TEST_F(SvgExportTest, WindowSizeFromTheCommandLine) {
  page_.Width = 1024;
  page_.Height = 768;
  polygons_ = {Polygon({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {0, 0, 1}, 1, 1, 1)};
  ShowAllInListOrder();
  const auto lines = Lines(Document());
  EXPECT_EQ(lines[5], "     width=\"1024\" height=\"768\" >");
  // The origin projects to the window centre: y measured from 768 down.
  EXPECT_EQ(lines[7].rfind("<polygon points=\"512.00000 384.00000 ", 0), 0u) << lines[7];
}

TEST_F(SvgExportTest, FailedWriteStopsAndReportsFalse) {
  polygons_ = {ExampleTriangle()};
  ShowAllInListOrder();
  const TView view = View();
  const std::string full = Document();
  for (std::size_t limit : {std::size_t{0}, std::size_t{100}, full.size() - 10}) {
    TFailingFile out(limit);
    EXPECT_FALSE(WriteSVGDocument(out.Get(), FarToNearOrder(tree_), view, polygons_, page_))
        << limit;
    EXPECT_EQ(out.Text, full.substr(0, limit));
  }
  TFailingFile none(0);
  EXPECT_FALSE(WriteSVGPolygons(FarToNearOrder(tree_), none.Get(), view, polygons_, page_));
}

}  // namespace
