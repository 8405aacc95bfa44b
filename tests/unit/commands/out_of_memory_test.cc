// Out of memory in the main thread's jobs, injected at every allocation of
// a drag step, a load and a save in turn: each ends with Idle given back,
// one dialog, nothing half made on show, and the next drag, load or save
// works. This file replaces the test binary's operator new with one that
// can be told to fail.
#include "commands/load_save_commands.h"
#include "formats/polygon_text_file.h"
#include "platform/out_of_memory.h"
#include "scene/state.h"
#include "scene/surface_hold.h"
#include "tests/inputs/drag_matrix.h"
#include "tests/inputs/tree_inputs.h"
#include "tests/unit/commands/command_test.h"
#include "view/drag_step.h"
#include "view/polygon_tree.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
/// The allocation of this thread that fails (counted from 1 since arming;
/// 0: none), the count so far, and whether it has failed.
thread_local std::uint64_t FailAt = 0;
thread_local std::uint64_t Allocations = 0;
thread_local bool FailedOnce = false;
/// Every allocation from FailAt on fails, not only that one.
thread_local bool FailFromThenOn = false;
}  // namespace

void* operator new(std::size_t size) {
  if (FailAt != 0 && (++Allocations == FailAt || (FailFromThenOn && Allocations > FailAt))) {
    FailedOnce = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// The library's sort buffers come from the nothrow form: through the one
// above too, so that the deletes below free only malloc's blocks (under
// AddressSanitizer the default nothrow form is its own).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Every form of new above takes malloc's blocks, so free is the matching
// release; GCC pairs new with delete only and would warn where it inlines
// these into a caller.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

/// While it lives, allocation number N of this thread throws std::bad_alloc,
/// once: memory runs out at that point and is back right after.
class TFailingAllocation {
public:
  /// FromThenOn: memory stays short from allocation N on.
  explicit TFailingAllocation(std::uint64_t n, bool fromThenOn = false) {
    Allocations = 0;
    FailedOnce = false;
    FailFromThenOn = fromThenOn;
    FailAt = n;
  }
  ~TFailingAllocation() {
    FailAt = 0;
    FailFromThenOn = false;
  }
  TFailingAllocation(const TFailingAllocation&) = delete;
  TFailingAllocation& operator=(const TFailingAllocation&) = delete;
  /// Whether allocation N came.
  bool Failed() const { return FailedOnce; }
};

/// More allocations than any of the jobs below makes.
constexpr std::uint64_t kMostAllocations = 5000;

class OutOfMemory : public CommandTest {
protected:
  /// The surface of the tests: squares crossed by triangles, so that a
  /// build cuts pieces and allocates at many points.
  static TPolygonList Surface() { return tree_inputs::StackedSquaresAndTriangles(4, 3); }

  /// The bytes of the polygon text file of Polygons.
  static std::string SurfaceText() {
    std::string text;
    for (const TPolygon& p : Polygons) text += PolygonTextLine(p) + "\n";
    return text;
  }

  /// Every index of the tree points into Polygons; the number of nodes.
  static std::size_t CheckedTreeSize() {
    std::size_t nodes = 0;
    WalkPolygonTree(PolygonTree, [&nodes](int32_t index) {
      EXPECT_GE(index, 0);
      EXPECT_LT(static_cast<std::size_t>(index), Polygons.size());
      ++nodes;
    });
    return nodes;
  }

  /// The state after a job that ran out of memory: the surface given back
  /// with a frame, exactly one dialog, which clears for the next job.
  void ExpectRecovered(const std::string& job, std::uint64_t n) {
    EXPECT_TRUE(Idle.load()) << job << ", allocation " << n;
    EXPECT_TRUE(NeedsRedraw.exchange(false)) << job << ", allocation " << n;
    EXPECT_EQ(fake_.Errors.size(), 1u) << job << ", allocation " << n;
    fake_.Errors.clear();
  }

  void Save(const std::string& file) {
    fake_.SaveAnswers.push_back(file);
    SaveCommand(saveDialog_);
  }

  TFileDialogRequest saveDialog_, openDialog_;
  TEditLineSetter setEdit_ = [](const std::string&) {};
};

TEST_F(OutOfMemory, ADragStepEndsWithWhatFitsAndTheNextStepBuildsTheWholeTree) {
  const auto turn = [](const TDragAngles&) { return DragMatrix(); };
  // A step fills the nodes of the tree it turns again, so that it
  // allocates only the room to hold them while it builds; a step with no
  // tree to take apart (an earlier step found no memory even for the depth
  // order) allocates every node.
  const struct {
    const char* Start;
    bool TreeFreed;
    std::uint64_t FewestAllocations;
  } starts[] = {{"a step over the computed tree", false, 1}, {"a step over no tree", true, 10}};
  for (const auto& start : starts) {
    std::uint64_t n = 1;
    for (; n < kMostAllocations; ++n) {
      ResetPolygonTreeMemory();
      Polygons = Surface();
      RebuildPolygonTree();
      if (start.TreeFreed) FreePolygonTree();
      const std::size_t before = Polygons.size();
      PressMouseButton(0, 0);
      fake_.Errors.clear();
      bool turned = false;
      bool failed = false;
      {
        TFailingAllocation failing(n);
        turned = RunDragStep(1, 0, turn);
        failed = failing.Failed();
      }
      if (!failed) break;
      ExpectRecovered(start.Start, n);
      EXPECT_TRUE(turned) << start.Start << ", " << n;
      EXPECT_GE(Polygons.size(), before) << "nothing of the surface is lost, " << n;
      // The depth order of the turned polygons, or nothing: never an index
      // past the list.
      const std::size_t shown = CheckedTreeSize();
      EXPECT_TRUE(shown == 0 || shown == Polygons.size()) << start.Start << ", " << n;

      // Memory is back: the next step builds the whole tree again.
      ASSERT_TRUE(RunDragStep(2, 0, turn)) << start.Start << ", " << n;
      EXPECT_TRUE(fake_.Errors.empty()) << start.Start << ", " << n;
      EXPECT_FALSE(PolygonTreeMemory.DepthOrdered) << start.Start << ", " << n;
      EXPECT_GE(CheckedTreeSize(), before) << start.Start << ", " << n;
      ReleaseMouseButton();
    }
    EXPECT_GT(n, start.FewestAllocations) << start.Start << " allocates at so many points";
    EXPECT_LT(n, kMostAllocations);
    EXPECT_TRUE(fake_.Errors.empty());
  }
}

TEST_F(OutOfMemory, ATurnedSurfaceLeftWithoutOrderIsOrderedOnceMemoryIsBackWithoutADrag) {
  // Memory runs out at some allocation of a step and stays short. Where not
  // even the depth order fitted, nothing is drawn; the retry does nothing
  // while memory is still short, and once it is back it orders the turned
  // polygons and asks for a frame, without a dialog and without a drag.
  const auto turn = [](const TDragAngles&) { return DragMatrix(); };
  std::size_t leftUnordered = 0;
  std::uint64_t n = 1;
  for (; n < kMostAllocations; ++n) {
    ResetPolygonTreeMemory();
    Polygons = Surface();
    RebuildPolygonTree();
    EXPECT_FALSE(OrderOwedSurface());
    PressMouseButton(0, 0);
    fake_.Errors.clear();
    bool failed = false;
    {
      TFailingAllocation failing(n, true);
      RunDragStep(1, 0, turn);
      failed = failing.Failed();
    }
    ReleaseMouseButton();
    if (!failed) break;
    // (The fake dialogs cannot record the dialog while memory is short.)
    EXPECT_TRUE(Idle.load()) << n;
    EXPECT_TRUE(NeedsRedraw.exchange(false)) << n;
    fake_.Errors.clear();
    if (CheckedTreeSize() != 0) {
      EXPECT_FALSE(OrderOwedSurface()) << n;
      continue;
    }
    ++leftUnordered;
    {
      TFailingAllocation stillShort(1, true);
      EXPECT_FALSE(OrderOwedSurface()) << n;
    }
    EXPECT_FALSE(PolygonTree) << n;
    EXPECT_TRUE(Idle.load()) << n;

    EXPECT_TRUE(OrderOwedSurface()) << n;
    EXPECT_EQ(CheckedTreeSize(), Polygons.size()) << n;
    EXPECT_TRUE(Idle.load()) << n;
    EXPECT_TRUE(NeedsRedraw.exchange(false)) << n;
    EXPECT_TRUE(fake_.Errors.empty()) << n;
    EXPECT_FALSE(OrderOwedSurface()) << "ordered once, " << n;
  }
  EXPECT_LT(n, kMostAllocations);
  EXPECT_GT(leftUnordered, 0u) << "some step found no memory even for the depth order";
}

TEST_F(OutOfMemory, ALoadEndsWithAnEmptySurfaceOrNoneTakenAndTheNextLoadWorks) {
  Polygons = Surface();
  const std::string file = dir_.File("flaeche.txt");
  WriteBytes(file, SurfaceText());
  const std::size_t count = Polygons.size();
  for (const bool startUp : {false, true}) {
    std::uint64_t n = 1;
    for (; n < kMostAllocations; ++n) {
      Polygons = Surface();
      RebuildPolygonTree();
      openDialog_.FileName = file;
      ShowOpenDialog = !startUp;
      if (!startUp) fake_.OpenAnswers.push_back(file);
      fake_.Errors.clear();
      bool failed = false;
      {
        TFailingAllocation failing(n);
        LoadCommand(openDialog_, setEdit_);
        failed = failing.Failed();
      }
      if (!failed) break;
      ExpectRecovered(startUp ? "start-up load" : "load", n);
      EXPECT_TRUE(ShowOpenDialog) << "the start-up's file is taken once, " << n;
      const std::size_t nodes = CheckedTreeSize();
      EXPECT_TRUE(nodes == 0 || Polygons.size() >= count) << n;

      // Memory is back: the same load reads the whole surface.
      fake_.OpenAnswers.push_back(file);
      LoadCommand(openDialog_, setEdit_);
      EXPECT_TRUE(fake_.Errors.empty()) << n;
      EXPECT_GE(Polygons.size(), count) << n;
      EXPECT_GE(CheckedTreeSize(), count) << n;
    }
    EXPECT_GT(n, 10u) << startUp;
    EXPECT_LT(n, kMostAllocations) << startUp;
  }
}

TEST_F(OutOfMemory, ASaveWritesTheWholeFileOrLeavesTheOldOneAndTheNextSaveWorks) {
  const std::string file = dir_.File("flaeche.txt");
  const std::string old = "3;<0;0;0>;<1;0;0>;<0;1;0>\n";
  for (const bool busy : {false, true}) {
    std::uint64_t n = 1;
    for (; n < kMostAllocations; ++n) {
      Polygons = Surface();
      WriteBytes(file, old);
      fake_.Errors.clear();
      fake_.SaveAnswers.push_back(file);
      bool failed = false;
      {
        TFailingAllocation failing(n);
        // While a computation holds the surface the save waits; it is
        // written when the computation has ended.
        if (busy) Idle.store(false);
        SaveCommand(saveDialog_);
        if (busy) {
          Idle.store(true);
          RunWaitingWork();
        }
        failed = failing.Failed();
      }
      if (!failed) break;
      ExpectRecovered(busy ? "waiting save" : "save", n);
      const std::string bytes = ReadBytes(file);
      EXPECT_TRUE(bytes == old || bytes == SurfaceText()) << "whole or not at all, " << n;
      EXPECT_FALSE(SavePending()) << n;

      // Memory is back: the next save writes the surface.
      Save(file);
      EXPECT_TRUE(fake_.Errors.empty()) << n;
      EXPECT_EQ(ReadBytes(file), SurfaceText()) << n;
    }
    EXPECT_GT(n, 5u) << busy;
    EXPECT_LT(n, kMostAllocations) << busy;
  }
}

// The dialog says it once: work that runs in its main loop and runs short
// as well shows no second one.
TEST_F(OutOfMemory, TheDialogShowsOnceWhileItShows) {
  // An error dialog whose main loop runs work that runs short as well.
  struct TNestingDialogs : TDialogs {
    explicit TNestingDialogs(TFakeDialogs& fake) : Fake(fake) {}
    void ShowError(const std::string& text) override {
      Fake.ShowError(text);
      RunCatchingFailures([] { throw std::bad_alloc(); });
    }
    std::optional<std::string> RunOpenDialog(const TFileDialogRequest& r) override {
      return Fake.RunOpenDialog(r);
    }
    std::optional<std::string> RunSaveDialog(const TFileDialogRequest& r) override {
      return Fake.RunSaveDialog(r);
    }
    std::optional<TColor> RunColorDialog(const std::string& title, TColor preset) override {
      return Fake.RunColorDialog(title, preset);
    }
    TFakeDialogs& Fake;
  } nesting(fake_);
  SetDialogs(&nesting);
  RunCatchingFailures([] { throw std::bad_alloc(); });
  RunCatchingFailures([] { throw std::bad_alloc(); });
  SetDialogs(&fake_);
  EXPECT_EQ(fake_.Errors, (std::vector<std::string>{OutOfMemoryText, OutOfMemoryText}));
}

}  // namespace
