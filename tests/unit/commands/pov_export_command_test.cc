/*
 * Tests ExportPOV on an existing file and on a path in a folder that does not exist. The expected
 * bytes come from WritePOVScene into a memory stream with the same zoom, background colour and
 * opacity, so a match shows the longer old contents were wholly replaced. The failure shows one
 * write dialog and leaves Polygons as they were.
 */
#include "commands/pov_export_command.h"

#include "formats/pov_export.h"
#include "tests/unit/formats/export_test_streams.h"
#include "tests/unit/formats/file_test_support.h"
#include "tests/unit/commands/command_test.h"

namespace {

using PovExportCommand = CommandTest;

TEST_F(PovExportCommand, ExportToAFileReplacesItOrReportsTheFailure) {
  Zoom = -20;
  Opacity = 0.9;
  TPolygon p;
  p.Vertices = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  p.R = 0.6;
  Polygons = {p};
  const std::string name = dir_.File("scene.pov");
  WriteBytes(name, "old contents that are longer than nothing\n");

  ExportPOV(name);
  EXPECT_TRUE(fake_.Errors.empty());
  TMemoryFile expected;
  ASSERT_TRUE(WritePOVScene(expected.Get(), TPOVScene{Zoom, BackgroundColor, Opacity}, Polygons));
  EXPECT_EQ(ReadBytes(name), expected.Text());

  const std::string missing = dir_.File("no such folder/scene.pov");
  ExportPOV(missing);
  ASSERT_EQ(fake_.Errors.size(), 1u);
  EXPECT_EQ(fake_.Errors[0],
            "Beim Schreiben in Datei \"" + missing + "\" ist ein Fehler aufgetreten.");
  EXPECT_EQ(Polygons.size(), 1u);
}

}  // namespace
