#include "scene/surface_hold.h"

#include "commands/load_save_commands.h"
#include "formats/polygon_text_file.h"
#include "scene/state.h"
#include "tests/unit/commands/command_test.h"
#include "tests/inputs/polygons.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TPolygon Square(double z) {
  return test_inputs::PolygonOf({{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}});
}

class SurfaceHandOver : public CommandTest {
protected:
  /// Chooses a save of the polygon text file while running work holds the
  /// surface, so that it waits; then that work ends (no frame tick yet).
  std::string SaveWhileBusy(const std::string& name) {
    const std::string file = dir_.File(name);
    Idle.store(false);
    fake_.SaveAnswers.push_back(file);
    SaveCommand(saveDialog_);
    Idle.store(true);
    NeedsRedraw.store(false);
    return file;
  }
  TFileDialogRequest saveDialog_;
};

// A new command that takes the surface to change it cannot skip the saves
// that waited: they are written, with the surface as it was, before the
// command holds it.
TEST_F(SurfaceHandOver, ANewCommandFindsTheWaitingSavesWritten) {
  Polygons = {Square(0)};
  const std::string first = SaveWhileBusy("erste.txt");
  const std::string second = SaveWhileBusy("zweite.txt");
  ASSERT_TRUE(SavePending());

  const auto newCommand = [] {
    std::optional<TSurfaceHold> surface = TakeSurfaceForChange();
    if (!surface) return false;
    EXPECT_FALSE(Idle.load()) << "the command holds the surface";
    Polygons = {Square(5)};
    return true;
  };
  ASSERT_TRUE(newCommand());

  const std::string before = PolygonTextLine(Square(0)) + "\n";
  EXPECT_EQ(ReadBytes(first), before);
  EXPECT_EQ(ReadBytes(second), before);
  EXPECT_FALSE(SavePending());
  EXPECT_TRUE(Idle.load()) << "given back at the command's end";
  EXPECT_TRUE(NeedsRedraw.load());
}

// However the holding work ends, Idle comes back and a frame is asked for;
// while other work holds the surface, nothing runs and nothing is taken.
TEST_F(SurfaceHandOver, IdleComesBackOnEveryWayOutAndBusyTakesNothing) {
  const auto failingCommand = [] {
    std::optional<TSurfaceHold> surface = TakeSurfaceForChange();
    if (surface) throw std::runtime_error("the change failed");
  };
  EXPECT_THROW(failingCommand(), std::runtime_error);
  EXPECT_TRUE(Idle.load());
  EXPECT_TRUE(NeedsRedraw.exchange(false));

  Polygons = {Square(0)};
  SaveWhileBusy("wartet.txt");
  Idle.store(false);
  int ran = 0;
  EXPECT_FALSE(TakeSurface([&ran] { ++ran; }));
  EXPECT_FALSE(TakeSurfaceForChange());
  EXPECT_FALSE(TakeSurfaceForExport());
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(SavePending()) << "the save still waits for the running work";
  EXPECT_FALSE(Idle.load()) << "a refused take gives nothing back";
  EXPECT_FALSE(NeedsRedraw.load());
}

// What runs before the change may let other work take the surface (a save's
// error dialog runs the main loop): then the change must not happen.
TEST_F(SurfaceHandOver, WorkThatTookTheSurfaceMeanwhileKeepsIt) {
  EXPECT_FALSE(TakeSurface([] { ASSERT_TRUE(TryTakeIdle()); }));
  EXPECT_FALSE(Idle.load());
  GiveIdle();

  // A hold passed to a worker is given back by the worker, not by the hold.
  {
    std::optional<TSurfaceHold> surface = TakeSurfaceForChange();
    ASSERT_TRUE(surface);
    surface->PassToWorker();
  }
  EXPECT_FALSE(Idle.load());
  GiveSurfaceBack();
  EXPECT_TRUE(Idle.load());
}

// An export only reads the surface and runs from the save dispatch after the
// saves chosen before it: it leaves the waiting ones in their order.
TEST_F(SurfaceHandOver, AnExportLeavesTheWaitingSavesInTheirOrder) {
  Polygons = {Square(0)};
  const std::string file = SaveWhileBusy("danach.txt");
  {
    std::optional<TSurfaceHold> surface = TakeSurfaceForExport();
    ASSERT_TRUE(surface);
    EXPECT_TRUE(SavePending());
  }
  EXPECT_TRUE(Idle.load());
  RunWaitingWork();
  EXPECT_EQ(ReadBytes(file), PolygonTextLine(Square(0)) + "\n");
}

// The one place for work that waits: the reads run before any change takes
// the surface, in the order chosen; the changes only at the tick's turn,
// each with the surface held for it; a change chosen again replaces the one
// that waits and keeps its place.
TEST_F(SurfaceHandOver, ReadsComeBeforeEveryChangeAndChangesRunHeldAtTheTick) {
  std::vector<std::string> log;
  const auto read = [&log](std::string name) { return [&log, name] { log.push_back(name); }; };
  const auto change = [&log](std::string name) {
    return [&log, name] { log.push_back(name + (Idle.load() ? " frei" : " gehalten")); };
  };
  Idle.store(false);  // running work holds the surface
  WaitToChange("a", change("a1"));
  WaitToRead(read("r1"));
  WaitToChange("b", change("b"));
  WaitToChange("a", change("a2"));
  WaitToRead(read("r2"));
  RunWaitingWork();
  EXPECT_TRUE(log.empty()) << "nothing runs while the surface is held";
  EXPECT_TRUE(ReadWaiting());
  EXPECT_TRUE(ChangeWaiting("a"));

  Idle.store(true);
  NeedsRedraw.store(false);
  // A change command runs the reads only; the changes wait for the tick.
  ASSERT_TRUE(TakeSurfaceForChange());
  EXPECT_EQ(log, (std::vector<std::string>{"r1", "r2"}));
  EXPECT_FALSE(ReadWaiting());
  EXPECT_TRUE(ChangeWaiting("b"));
  NeedsRedraw.store(false);
  RunWaitingWork();
  EXPECT_EQ(log, (std::vector<std::string>{"r1", "r2", "a2 gehalten", "b gehalten"}));
  EXPECT_FALSE(ChangeWaiting("a") || ChangeWaiting("b"));
  EXPECT_TRUE(Idle.load());
  EXPECT_TRUE(NeedsRedraw.load());

  // A read whose dialog let other work take the surface leaves the changes
  // waiting until that work has ended.
  log.clear();
  WaitToRead([] { ASSERT_TRUE(TryTakeIdle()); });
  WaitToChange("c", change("c"));
  RunWaitingWork();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(ChangeWaiting("c"));
  GiveIdle();
  RunWaitingWork();
  EXPECT_EQ(log, std::vector<std::string>{"c gehalten"});
}

}  // namespace
