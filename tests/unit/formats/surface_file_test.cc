/*
 * Tests DecodeSurfaceFile against the bytes that EncodeSurfaceFile makes from a TSurfaceFileData.
 * Every cut-short prefix must stop short of stage Complete and leave no polygons. Decoding a
 * TReadFile must reach the same stage, polygon count and MaxX as decoding the same bytes held in
 * memory.
 */
#include "formats/surface_file.h"

#include "tests/unit/formats/file_test_support.h"
#include "tests/inputs/polygons.h"

namespace {

TPolygon Triangle() { return test_inputs::ExampleTriangle(0.7); }

using SurfaceFile = FileTest;

// size runs from 0 to whole.size() - 1, so each proper prefix is tried, down to the empty one;
// only the whole encoding reaches Complete.
TEST_F(SurfaceFile, EveryTruncationIsAReadErrorWithNoPolygons) {
  TSurfaceFileData data;
  data.Text = "abc";
  data.Polygons = {Triangle(), Triangle()};
  const std::string whole = EncodeSurfaceFile(data);
  for (size_t size = 0; size < whole.size(); ++size) {
    TSurfaceFileData out;
    EXPECT_NE(DecodeSurfaceFile(std::string_view(whole).substr(0, size), out),
              TSurfaceFileStage::Complete)
        << size;
    EXPECT_TRUE(out.Polygons.empty()) << size;
  }
  TSurfaceFileData out;
  EXPECT_EQ(DecodeSurfaceFile(whole, out), TSurfaceFileStage::Complete);
}

TEST_F(SurfaceFile, FileDecodeStopsWhereTheBytesDecodeStops) {
  TSurfaceFileData data;
  data.Text = "abc";
  data.MaxX = 5;
  data.Polygons = {Triangle(), Triangle()};
  const std::string whole = EncodeSurfaceFile(data);
  const std::string path = dir_.File("f.kvd");
  // A cut inside the rotation, one inside the second polygon, the whole file
  // with trailing bytes.
  for (const size_t size : {size_t{50}, whole.size() - 5, whole.size() + 3}) {
    // Disk and memory both get the first size bytes of whole + "xyz", so whole.size() + 3 includes
    // all three extra bytes.
    WriteBytes(path, (whole + "xyz").substr(0, size));
    TSurfaceFileData fromBytes, fromFile;
    // The expected stage comes from decoding the bytes in memory, so the file decode is held only
    // to agree with it.
    const TSurfaceFileStage expected =
        DecodeSurfaceFile(std::string_view(whole + "xyz").substr(0, size), fromBytes);
    TReadFile file(path);
    EXPECT_EQ(DecodeSurfaceFile(file, fromFile), expected) << size;
    EXPECT_EQ(fromFile.Polygons.size(), fromBytes.Polygons.size()) << size;
    EXPECT_EQ(fromFile.MaxX, fromBytes.MaxX) << size;
  }
  TReadFile missing(dir_.File("fehlt.kvd"));
  TSurfaceFileData out;
  // A file that did not open decodes to stage Nothing.
  EXPECT_EQ(DecodeSurfaceFile(missing, out), TSurfaceFileStage::Nothing);
}

}  // namespace
