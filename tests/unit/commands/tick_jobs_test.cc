#include "commands/tick_jobs.h"

#include "commands/computation.h"
#include "commands/load_save_commands.h"
#include "formats/file_errors.h"
#include "formats/polygon_text_file.h"
#include "tests/unit/formats/file_test_support.h"
#include "view/drag_step.h"
#include "view/view_commands.h"
#include "tests/unit/commands/command_test.h"

namespace {

class TickJobs : public CommandTest {
protected:
  void Save(const std::string& name) {
    fake_.SaveAnswers.push_back(name);
    SaveCommand(saveDialog_);
  }
  TFileDialogRequest saveDialog_;
};

// What waited for the end of a computation runs in a fixed order: the saves
// (with the colours the work left), then the new drawing colour, then the
// dialog about a failed computation.
TEST_F(TickJobs, SavesThenRecolourThenFailureDialog) {
  // A computation whose thread cannot start leaves its failure for the tick.
  SetWorkerStarter([](std::size_t, std::function<void()>) { return false; });
  StartComputation("max{0,x}");
  ASSERT_TRUE(Idle.load());

  TPolygon p;
  p.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  p.R = 0.25;
  Polygons = {p};
  Idle.store(false);
  const std::string good = dir_.File("gut.txt");
  const std::string bad = dir_.File("fehlt/schlecht.txt");
  Save(good);
  Save(bad);
  fake_.ColorAnswers.push_back(ValueToColor(0x0000FF));
  DrawColorCommand();
  ASSERT_TRUE(SavePending());
  ASSERT_TRUE(RecolourPending());

  Idle.store(true);
  RunTickJobs();
  EXPECT_EQ(ReadBytes(good), PolygonTextLine(p) + "\n") << "written before the recolour";
  EXPECT_EQ(Polygons[0].R, 1.0);
  EXPECT_EQ(fake_.Errors, (std::vector<std::string>{WriteErrorText(bad), ComputationFailedText}));

  // Nothing is done twice.
  RunTickJobs();
  EXPECT_EQ(fake_.Errors.size(), 2u);
}

// A computation can end after the tick's jobs ran and before its drag steps:
// a save that waited for it must still write the surface the computation
// left, not the one the drag step turns.
TEST_F(TickJobs, ASaveWaitingWhenADragStepComesWritesTheUnturnedSurface) {
  TPolygon p;
  p.Vertices = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
  Polygons = {p};
  Idle.store(false);
  const std::string file = dir_.File("vor_dem_drehen.txt");
  Save(file);
  RunTickJobs();  // still busy: the save waits
  ASSERT_TRUE(SavePending());

  Idle.store(true);  // the worker ends
  PressMouseButton(0, 0);
  ASSERT_TRUE(RunDragStep(ScreenWidth / 2, 0, QuarterTurn));
  RunTickJobs();  // the next tick

  EXPECT_FALSE(SavePending());
  EXPECT_EQ(ReadBytes(file), PolygonTextLine(p) + "\n");
  EXPECT_EQ(Polygons[0].Vertices[0].Z, -10.0) << "the drag step turned the surface";
  EXPECT_TRUE(fake_.Errors.empty());
}

}  // namespace
