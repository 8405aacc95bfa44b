/*
 * Drives the load and save commands through the fake dialog layer of CommandTest, inside a
 * temporary directory. The Commands fixture registers view exports that only append "PNG:name;" or
 * "SVG:name;" to written_, so PNG and SVG saves are seen without any file being made. Save and
 * Load queue the dialog's answer, where nullopt means cancel, and run the command with the
 * fixture's own dialog requests. Those requests persist between calls, so a chosen name carries
 * over to the next dialog. The tests cover the dialog settings, dispatch by extension, failures,
 * saves postponed while Idle is false, and loads.
 */
#include "commands/load_save_commands.h"

#include "commands/file_formats.h"
#include "commands/view_exports.h"

#include "tests/unit/formats/file_test_support.h"
#include "formats/file_errors.h"
#include "formats/polygon_text_file.h"
#include "commands/tick_jobs.h"
#include "tests/unit/commands/command_test.h"
#include "tests/inputs/polygons.h"

#include <stdexcept>
#include <utility>

namespace {

// A unit right triangle in the z = 0 plane, moved along x by shift, so that different shifts give
// polygons that can be told apart.
TPolygon Triangle(double shift = 0) {
  return test_inputs::PolygonOf({{shift, 0, 0}, {shift + 1, 0, 0}, {shift, 1, 0}});
}

class Commands : public CommandTest {
protected:
  // The lambdas capture this; the destructor registers an empty set so that they do not stay
  // registered after the fixture is gone.
  Commands() {
    RegisterViewExports({[this](const std::string& n) { written_ += "PNG:" + n + ";"; },
                         [this](const std::string& n) { written_ += "SVG:" + n + ";"; }});
  }
  ~Commands() override { RegisterViewExports({}); }
  // NeedsRedraw is cleared before the command runs, so each test checks that the command itself
  // sets it again.
  void Save(const std::optional<std::string>& answer) {
    fake_.SaveAnswers.push_back(answer);
    NeedsRedraw = false;
    SaveCommand(saveDialog_);
  }
  void Load(const std::optional<std::string>& answer) {
    fake_.OpenAnswers.push_back(answer);
    NeedsRedraw = false;
    LoadCommand(openDialog_, setEdit_);
  }
  // The commands store the chosen file name in these requests, and the next dialog opens with it.
  TFileDialogRequest saveDialog_, openDialog_;
  std::string written_;
  std::string edit_ = "edit";
  // Records the text that a load passes to the edit line; the initial "edit" shows that no load
  // has set it.
  TEditLineSetter setEdit_ = [this](const std::string& t) { edit_ = t; };
};

// On a cancelled save the dialog still offers all five formats in table order, nothing is written
// and a redraw is still requested.
TEST_F(Commands, SaveDialogSettingsAndCancel) {
  Save(std::nullopt);
  ASSERT_EQ(fake_.SaveRequests.size(), 1u);
  const TFileDialogRequest& r = fake_.SaveRequests[0];
  EXPECT_EQ(r.Title, "Datei sichern als");
  EXPECT_EQ(r.DefaultExtension, "kvd");
  ASSERT_EQ(r.Filters.size(), 5u);
  const char* names[] = {"Tropische Hyperflächen (*.kvd)", "Text-Dateien (*.txt)",
                         "Portable Network Graphics (*.png)", "POV-Ray Szenen (*.pov)",
                         "Skalierbare Vektorgrafiken (*.svg)"};
  const char* patterns[] = {"*.kvd", "*.txt", "*.png", "*.pov", "*.svg"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.Filters[i].Name, names[i]);
    EXPECT_EQ(r.Filters[i].Patterns, std::vector<std::string>{patterns[i]});
  }
  EXPECT_TRUE(NeedsRedraw);
  EXPECT_TRUE(written_.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

// The first open dialog has no name because none has been chosen yet; later dialogs show the last
// name chosen in the same kind of dialog.
TEST_F(Commands, OpenDialogSettingsAndKeptNames) {
  Load(dir_.File("a.kvd"));
  Save(dir_.File("b.svg"));
  Load(std::nullopt);
  Save(std::nullopt);
  ASSERT_EQ(fake_.OpenRequests.size(), 2u);
  const TFileDialogRequest& r = fake_.OpenRequests[0];
  EXPECT_EQ(r.Title, "Vorhandene Datei öffnen");
  EXPECT_EQ(r.DefaultExtension, "kvd");
  ASSERT_EQ(r.Filters.size(), 2u);
  EXPECT_EQ(r.Filters[0].Name, "Tropische Hyperflächen (*.kvd)");
  EXPECT_EQ(r.Filters[1].Name, "Text-Dateien (*.txt)");
  EXPECT_EQ(r.Filters[1].Patterns, std::vector<std::string>{"*.txt"});
  EXPECT_EQ(fake_.OpenRequests[0].FileName, "");
  EXPECT_EQ(fake_.OpenRequests[1].FileName, dir_.File("a.kvd"));
  EXPECT_EQ(fake_.SaveRequests[1].FileName, dir_.File("b.svg"));
  // A cancelled dialog keeps the name for the next use.
  EXPECT_EQ(openDialog_.FileName, dir_.File("a.kvd"));
}

struct TSaveCase {
  const char* Name;
  const char* Writes;  // "kvd", "txt", "pov" or the view export written
};

void PrintTo(const TSaveCase& c, std::ostream* os) { *os << '"' << c.Name << '"'; }

class SaveDispatch : public Commands, public testing::WithParamInterface<TSaveCase> {};

TEST_P(SaveDispatch, ExtensionPicksTheWriter) {
  // This makes "ordner.x/flaeche" a writable path whose only dot sits in the folder name.
  std::filesystem::create_directory(dir_.File("ordner.x"));
  Polygons = {Triangle()};
  const std::string name = dir_.File(GetParam().Name);
  Save(name);
  const std::string kind = GetParam().Writes;
  EXPECT_TRUE(NeedsRedraw);
  EXPECT_TRUE(fake_.Errors.empty());
  if (kind == "kvd") {
    EXPECT_EQ(ReadBytes(name).size(), 92u + 12u + 132u);
    EXPECT_TRUE(written_.empty());
  } else if (kind == "txt") {
    EXPECT_EQ(ReadBytes(name), PolygonTextLine(Polygons[0]) + "\n");
    EXPECT_TRUE(written_.empty());
  } else if (kind == "pov") {
    EXPECT_EQ(ReadBytes(name).rfind("global_settings", 0), 0u) << ReadBytes(name).substr(0, 40);
    EXPECT_TRUE(written_.empty());
  } else {
    // View exports run only the registered lambda, which records the kind and the name but creates
    // no file.
    EXPECT_EQ(written_, kind + ":" + name + ";");
    EXPECT_FALSE(std::filesystem::exists(name));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveDispatch,
    testing::Values(TSaveCase{"f.kvd", "kvd"}, TSaveCase{"f.txt", "txt"}, TSaveCase{"F.TXT", "txt"},
                    TSaveCase{"f.Svg", "SVG"}, TSaveCase{"f.png", "PNG"}, TSaveCase{"f.POV", "pov"},
                    TSaveCase{"f.pov.bak", "kvd"}, TSaveCase{"ohnepunkt", "kvd"},
                    TSaveCase{"ordner.x/flaeche", "kvd"}, TSaveCase{"f.txt.kvd", "kvd"}));

// An export that throws must end in the write-error dialog instead of letting the exception
// through the command.
TEST_F(Commands, MissingViewExportAndThrownFailuresAreWriteErrors) {
  // A program built without the OpenGL exports does not fall back to
  // another format: the save fails.
  RegisterViewExports({});
  Save(dir_.File("x.svg"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.svg")));
  ASSERT_EQ(fake_.Errors.size(), 1u);
  EXPECT_EQ(fake_.Errors[0], WriteErrorText(dir_.File("x.svg")));
  // Only the PNG slot is filled here; the SVG slot stays empty.
  RegisterViewExports({[](const std::string&) { throw std::runtime_error("no memory"); }, {}});
  Save(dir_.File("x.png"));
  ASSERT_EQ(fake_.Errors.size(), 2u);
  EXPECT_EQ(fake_.Errors[1], WriteErrorText(dir_.File("x.png")));
  EXPECT_TRUE(NeedsRedraw);
}

// While Idle is false, both saves are queued and a tick writes nothing. Once Idle is true, the
// next tick writes both of them with the surface as it is at that moment, and a further tick does
// not repeat them.
TEST_F(Commands, SaveDuringAComputationWaitsForIdle) {
  Polygons = {Triangle()};
  Idle = false;
  Save(dir_.File("spaeter.txt"));
  Save(dir_.File("spaeter.png"));
  EXPECT_TRUE(SavePending());
  EXPECT_TRUE(NeedsRedraw);
  RunTickJobs();
  EXPECT_FALSE(std::filesystem::exists(dir_.File("spaeter.txt")));
  EXPECT_TRUE(written_.empty());
  // The computation ends with a new surface, which is what gets written.
  Polygons = {Triangle(5), Triangle(6)};
  Idle = true;
  NeedsRedraw = false;
  RunTickJobs();
  EXPECT_FALSE(SavePending());
  EXPECT_TRUE(NeedsRedraw);
  EXPECT_EQ(ReadBytes(dir_.File("spaeter.txt")),
            PolygonTextLine(Polygons[0]) + "\n" + PolygonTextLine(Polygons[1]) + "\n");
  EXPECT_EQ(written_, "PNG:" + dir_.File("spaeter.png") + ";");
  // A third tick must not run the PNG export a second time.
  RunTickJobs();
  EXPECT_EQ(written_, "PNG:" + dir_.File("spaeter.png") + ";");
}

// A load while busy opens no dialog and leaves the surface, Idle and the edit line untouched.
TEST_F(Commands, LoadWhileBusyChangesNothing) {
  Polygons = {Triangle()};
  Idle = false;
  Load(dir_.File("a.kvd"));
  EXPECT_TRUE(fake_.OpenRequests.empty());
  EXPECT_EQ(Polygons.size(), 1u);
  EXPECT_FALSE(Idle);
  EXPECT_TRUE(NeedsRedraw);
  EXPECT_TRUE(fake_.Errors.empty());
}

// Cancelling keeps the polygons, the bounds and the edit text.
TEST_F(Commands, CancelledLoadKeepsTheSurface) {
  Polygons = {Triangle()};
  MaxX = 7;
  Load(std::nullopt);
  EXPECT_EQ(Polygons.size(), 1u);
  EXPECT_EQ(MaxX, 7);
  EXPECT_EQ(edit_, "edit");
  EXPECT_TRUE(Idle);
  EXPECT_TRUE(NeedsRedraw);
}

// A surface file round-trips the polygons, the polynomial text (handed to the edit line), MaxZ and
// the view rotation, and the polygon tree is rebuilt.
TEST_F(Commands, SavedSurfaceLoadsBackWithItsTree) {
  Polygons = {Triangle(), Triangle(3)};
  CurrentPolynomial = "max{x,y}";
  MaxZ = 12;
  ViewRotation[0] = {0, 1, 0};
  Save(dir_.File("f.kvd"));
  Polygons.clear();
  CurrentPolynomial = "other";
  MaxZ = 40;
  ViewRotation[0] = {1, 0, 0};
  Load(dir_.File("f.kvd"));
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_EQ(Polygons.size(), 2u);
  EXPECT_NE(PolygonTree, nullptr);
  EXPECT_EQ(edit_, "max{x,y}");
  EXPECT_EQ(MaxZ, 12);
  EXPECT_EQ(ViewRotation[0].Y, 1.0);
  EXPECT_TRUE(Idle);
  EXPECT_TRUE(NeedsRedraw);
}

// The extension is matched regardless of case. A text file carries no polynomial, so the edit line
// shows the placeholder, and the view rotation is reset.
TEST_F(Commands, TextFileLoadsThroughTheTextReader) {
  WriteBytes(dir_.File("f.TXT"), "3;<0;0;0>;<1;0;0>;<0;1;0>\n");
  ViewRotation[1] = {1, 1, 1};
  Load(dir_.File("f.TXT"));
  EXPECT_TRUE(fake_.Errors.empty());
  EXPECT_EQ(Polygons.size(), 1u);
  EXPECT_NE(PolygonTree, nullptr);
  EXPECT_EQ(edit_, " *** unbekannt ***");
  EXPECT_EQ(ViewRotation[1].X, 0.0);
}

// With ShowOpenDialog false, the preset name is loaded without a dialog and the flag is set back
// to true, so the next load asks again and starts from that name.
TEST_F(Commands, StartUpLoadUsesThePresetNameOnce) {
  WriteBytes(dir_.File("start.kvd"), ReadBytes(KALV_FIXTURES "/startup.kvd"));
  CurrentPolynomial = "x";
  openDialog_.FileName = dir_.File("start.kvd");
  ShowOpenDialog = false;
  LoadCommand(openDialog_, setEdit_);
  EXPECT_TRUE(fake_.OpenRequests.empty());
  EXPECT_TRUE(ShowOpenDialog);
  EXPECT_EQ(edit_, "max{0,x,y,z}");
  EXPECT_TRUE(Idle);
  Load(std::nullopt);
  ASSERT_EQ(fake_.OpenRequests.size(), 1u);
  EXPECT_EQ(fake_.OpenRequests[0].FileName, dir_.File("start.kvd"));
}

TEST_F(Commands, UnreadableFilesEndInTheReadErrorAndAnEmptySurface) {
  // Each file, and the reason line on stderr beside the fixed dialog.
  WriteBytes(dir_.File("bild.png"), "\x89PNG\r\n\x1a\n");
  WriteBytes(dir_.File("negativ.txt"), "3;<0;0;0>;<1;0;0>;<0;1;0>\n-3;<0;0;0>\n");
  std::filesystem::create_directory(dir_.File("ordner.kvd"));
  const std::pair<std::string, std::string> cases[] = {
      {"fehlt.kvd", "stat({}): No such file or directory"},
      {"fehlt.txt", "stat({}): No such file or directory"},
      {"ordner.kvd", "{}: keine reguläre Datei"},
      // A text length of 0x0A0D474E: more than the file holds.
      {"bild.png", "{}: Inhalt fehlt oder passt nicht ab dem Feld Polynomtext"},
      {"negativ.txt", "{}: negative Anzahl der Eckpunkte"}};
  for (const auto& [file, reason] : cases) {
    const std::string name = dir_.File(file);
    std::string line = reason;
    line.replace(line.find("{}"), 2, name);
    fake_.Errors.clear();
    Polygons = {Triangle()};
    // Reset on each pass so that the preset name is loaded directly, without a dialog.
    ShowOpenDialog = false;
    openDialog_.FileName = name;
    testing::internal::CaptureStderr();
    LoadCommand(openDialog_, setEdit_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kalvendor: " + line + "\n");
    ASSERT_EQ(fake_.Errors.size(), 1u) << name;
    EXPECT_EQ(fake_.Errors[0], ReadErrorText(name));
    // A failed read leaves an empty surface, no tree, Idle restored and the open dialog enabled
    // again.
    EXPECT_TRUE(Polygons.empty());
    EXPECT_EQ(PolygonTree, nullptr);
    EXPECT_TRUE(Idle);
    EXPECT_TRUE(ShowOpenDialog);
  }
  // Afterwards loads are accepted again.
  WriteBytes(dir_.File("gut.txt"), "3;<0;0;0>;<1;0;0>;<0;1;0>\n");
  Load(dir_.File("gut.txt"));
  EXPECT_EQ(Polygons.size(), 1u);
}

// A save queued while busy is written before the load replaces the surface, so the file holds the
// single old triangle and not the two loaded ones.
TEST_F(Commands, LoadWritesWaitingSavesFirst) {
  Polygons = {Triangle()};
  Idle = false;
  Save(dir_.File("vorher.txt"));
  Idle = true;  // the computation has ended, no tick has run yet
  WriteBytes(dir_.File("neu.txt"), "3;<0;0;0>;<9;0;0>;<0;9;0>\n3;<0;0;0>;<8;0;0>;<0;8;0>\n");
  Load(dir_.File("neu.txt"));
  EXPECT_EQ(ReadBytes(dir_.File("vorher.txt")), PolygonTextLine(Triangle()) + "\n");
  EXPECT_EQ(Polygons.size(), 2u);
}

}  // namespace
