#include "commands/tick_jobs.h"

#include "commands/computation.h"
#include "commands/load_save_commands.h"
#include "formats/file_errors.h"
#include "formats/polygon_text_file.h"
#include "tests/unit/formats/file_test_support.h"
#include "view/view_commands.h"

namespace {

class TickJobs : public FileTest {
protected:
  ~TickJobs() override {
    SetWorkerStarter(nullptr);
    ClearPendingSaves();
  }
  void Save(const std::string& name) {
    fake_.SaveAnswers.push_back(name);
    SaveCommand(saveDialog_, TExportWriters{});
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
  EXPECT_EQ(fake_.Errors,
            (std::vector<std::string>{WriteErrorText(bad), ComputationFailedText}));

  // Nothing is done twice.
  RunTickJobs();
  EXPECT_EQ(fake_.Errors.size(), 2u);
}

}  // namespace
