#include "commands/computation.h"

#include "commands/load_save_commands.h"
#include "exact/gmp_memory.h"
#include "formats/polygon_text_file.h"
#include "tests/unit/formats/file_test_support.h"
#include "platform/fake_dialogs.h"
#include "platform/random.h"
#include "commands/tick_jobs.h"
#include "platform/worker_thread.h"
#include "scene/state.h"
#include "view/polygon_tree.h"
#include "commands/program_state.h"
#include "tests/unit/exact/address_space.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <new>
#include <thread>

namespace {

/// Waits until the worker has handed over (Idle set again). The bound only
/// keeps a broken worker from hanging the run; it measures nothing.
bool WaitForIdle() {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!Idle.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

/// Puts the program-wide state and the worker seams back to their start.
class ComputationFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramState();  // no failure or save left by another test, no seams
    InstallGmpMemoryFunctions();
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForIdle());
    ClearGmpAllocationFailure();
    EXPECT_TRUE(ArmGmpMemoryReserve());
    ResetProgramState();
  }

  /// Polygons as the worker converted them, before the tree cut any. Written
  /// on the worker, read after Idle (the hand-off orders the two).
  TPolygonList Converted;
  void RecordConvertedPolygons() {
    SetWorkerTestStep([this] { Converted = Polygons; });
  }
};

using Computation = ComputationFixture;
using ComputationStack = ComputationFixture;

/// The draw command on Text with its worker held at the test step: made
/// once the worker waits there; Release() lets it go on.
class THeldComputation {
public:
  explicit THeldComputation(const std::string& text) {
    std::shared_future<void> go = release_.get_future().share();
    SetWorkerTestStep([this, go] {
      entered_.set_value();
      go.wait();
    });
    StartComputation(text);
    entered_.get_future().wait();
    SetWorkerTestStep({});
  }
  void Release() { release_.set_value(); }

private:
  std::promise<void> entered_, release_;
};

/// A dummy surface on show, with its tree, for the command to release.
void ShowSomeSurface() {
  TPolygon p;
  p.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  p.Normal = {0, 0, 1};
  Polygons.assign(3, p);
  RebuildPolygonTree();
}

/// Length of (a x b).
double CrossLength(const TVertex& a, const TVertex& b) {
  const double x = a.Y * b.Z - a.Z * b.Y, y = a.Z * b.X - a.X * b.Z, z = a.X * b.Y - a.Y * b.X;
  return std::sqrt(x * x + y * y + z * z);
}

TEST_F(Computation, DefaultPolynomialGivesSixQuadrilaterals) {
  ShowSomeSurface();
  ViewRotation[0] = {0, 1, 0};
  ViewRotation[1] = {-1, 0, 0};
  DrawColor = {0.25, 0.5, 0.75};
  RecordConvertedPolygons();
  const std::string typed = "  MAX{ 0 , X , Y , Z }";
  StartComputation(typed);
  EXPECT_EQ(CurrentPolynomial, typed);  // the raw text, not its normal form
  ASSERT_TRUE(WaitForIdle());

  EXPECT_TRUE(NeedsRedraw.load(std::memory_order_acquire));
  EXPECT_TRUE(Terms.empty());
  EXPECT_EQ(ViewRotation[0].X, 1);
  EXPECT_EQ(ViewRotation[1].Y, 1);
  EXPECT_EQ(ViewRotation[0].Y, 0);
  // Pairs in lexicographic order: (0,x) (0,y) (0,z) (x,y) (x,z) (y,z); the
  // normal of each lies along the difference of its two terms' gradients.
  const TVertex gradient[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  ASSERT_EQ(Converted.size(), 6u);
  for (int k = 0; k < 6; ++k) {
    const TPolygon& p = Converted[k];
    const TVertex& a = gradient[pairs[k][0]];
    const TVertex& b = gradient[pairs[k][1]];
    const TVertex d{b.X - a.X, b.Y - a.Y, b.Z - a.Z};
    ASSERT_EQ(p.Vertices.size(), 4u) << "cell " << k;
    for (const TVertex& v : p.Vertices) {
      // Both terms are equal on the cell: d . v = 0.
      EXPECT_EQ(d.X * v.X + d.Y * v.Y + d.Z * v.Z, 0) << "cell " << k;
    }
    EXPECT_EQ(CrossLength(p.Normal, d), 0) << "cell " << k;
    EXPECT_GT(std::fabs(p.Normal.X) + std::fabs(p.Normal.Y) + std::fabs(p.Normal.Z), 0)
        << "cell " << k;
    EXPECT_EQ(p.R, 0.25);
    EXPECT_EQ(p.G, 0.5);
    EXPECT_EQ(p.B, 0.75);
    EXPECT_EQ(p.Alpha, 1.0);
  }
  ASSERT_NE(PolygonTree, nullptr);
  EXPECT_GE(Polygons.size(), 6u);
}

TEST_F(Computation, FewerThanTwoDistinctTermsGiveNoPolygon) {
  for (const char* text : {"", "max{x}", "max{x, x, 1x}", ",;,"}) {
    ShowSomeSurface();
    NeedsRedraw.store(false);
    StartComputation(text);
    ASSERT_TRUE(WaitForIdle()) << text;
    EXPECT_TRUE(Polygons.empty()) << text;
    EXPECT_EQ(PolygonTree, nullptr) << text;
    EXPECT_TRUE(Terms.empty()) << text;
    EXPECT_TRUE(NeedsRedraw.load()) << text;
    EXPECT_EQ(CurrentPolynomial, text);
  }
  TScopedFakeDialogs dialogs;
  ReportComputationFailure();
  EXPECT_TRUE(dialogs.Fake.Errors.empty());
}

TEST_F(Computation, RequestsWhileRunningAreDropped) {
  THeldComputation running("max{0,x,y,z}");

  ASSERT_FALSE(Idle.load());
  ViewRotation[0] = {0, 0, 1};  // a dropped command would reset this
  StartComputation("max{0,x}");
  int draws = 0;
  EXPECT_EQ(RandomPolynomialCommand(10,
                                    [&draws] {
                                      ++draws;
                                      return 0.5;
                                    }),
            std::nullopt);
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(CurrentPolynomial, "max{0,x,y,z}");
  EXPECT_EQ(ViewRotation[0].Z, 1);

  running.Release();
  ASSERT_TRUE(WaitForIdle());
  EXPECT_GE(Polygons.size(), 6u);  // the running computation was shown
  EXPECT_NE(PolygonTree, nullptr);
}

TEST_F(Computation, RandomCommandTextRedrawsTheSameSurface) {
  const int constants[10] = {3, -7, 0, 12, -1, 5, 0, -19, 8, 2};
  int draws = 0;
  auto feed = [&] {
    const int v = constants[draws++];
    return v == 0 ? 0.5 : (v + 20 + (v > 0 ? 0.5 : -0.5)) / 40.0;
  };
  RecordConvertedPolygons();
  const auto text = RandomPolynomialCommand(10, feed);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "max{ 3; -7+x; 0+y; 12+z; -1+x+y; 5+y+z; 0+x+z; -19+2x; 8+2y; 2+2z }");
  EXPECT_EQ(CurrentPolynomial, *text);
  ASSERT_TRUE(WaitForIdle());
  const TPolygonList fromRandom = Converted;
  ASSERT_FALSE(fromRandom.empty());

  ViewRotation[2] = {1, 0, 0};
  StartComputation(*text);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(ViewRotation[2].Z, 1);
  ASSERT_EQ(Converted.size(), fromRandom.size());
  for (std::size_t k = 0; k < Converted.size(); ++k) {
    ASSERT_EQ(Converted[k].Vertices.size(), fromRandom[k].Vertices.size());
    for (std::size_t j = 0; j < Converted[k].Vertices.size(); ++j) {
      EXPECT_EQ(Converted[k].Vertices[j].X, fromRandom[k].Vertices[j].X);
      EXPECT_EQ(Converted[k].Vertices[j].Y, fromRandom[k].Vertices[j].Y);
      EXPECT_EQ(Converted[k].Vertices[j].Z, fromRandom[k].Vertices[j].Z);
    }
  }
}

/// A command that takes Idle to start a computation.
struct TStartCase {
  const char* Name;
  std::function<void()> Start;
  friend void PrintTo(const TStartCase& c, std::ostream* os) { *os << c.Name; }
};

class ComputationAfterASave : public ComputationFixture,
                              public testing::WithParamInterface<TStartCase> {};

TEST_P(ComputationAfterASave, WritesTheWaitingSaveBeforeItTakesTheSurface) {
  TScopedFakeDialogs dialogs;
  TTempDir dir;
  // The worker is held at its test step while the user saves.
  THeldComputation running("max{0,x,y,z}");
  const std::string name = dir.File("flaeche.txt");
  dialogs.Fake.SaveAnswers.push_back(name);
  TFileDialogRequest saveDialog;
  SaveCommand(saveDialog);
  EXPECT_TRUE(SavePending());
  running.Release();
  // The worker has ended; the next command comes before any frame tick.
  ASSERT_TRUE(WaitForIdle());
  std::string expected;
  for (const TPolygon& p : Polygons) expected += PolygonTextLine(p) + "\n";
  ASSERT_FALSE(expected.empty());
  GetParam().Start();
  EXPECT_FALSE(SavePending());
  EXPECT_EQ(ReadBytes(name), expected);
  EXPECT_TRUE(dialogs.Fake.Errors.empty());
  ASSERT_TRUE(WaitForIdle());
}

INSTANTIATE_TEST_SUITE_P(
    ComputationStart, ComputationAfterASave,
    testing::Values(TStartCase{"Draw", [] { StartComputation("max{0,x}"); }},
                    TStartCase{"Random", [] { RandomPolynomialCommand(10, [] { return 0.25; }); }},
                    TStartCase{"RandomDegree3",
                               [] { RandomPolynomialCommand(20, [] { return 0.75; }); }}),
    [](const testing::TestParamInfo<TStartCase>& info) { return std::string(info.param.Name); });

TEST_F(Computation, FailureInTheWorkerIsReleasedAndReported) {
  TScopedFakeDialogs dialogs;
  SetWorkerTestStep([] { throw std::bad_alloc(); });
  ShowSomeSurface();
  StartComputation("max{0,x,y,z}");
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(Polygons.empty());
  EXPECT_EQ(PolygonTree, nullptr);
  EXPECT_TRUE(Terms.empty());
  EXPECT_TRUE(NeedsRedraw.load());
  EXPECT_TRUE(dialogs.Fake.Errors.empty());  // nothing is shown off the main thread

  RunTickJobs();  // the frame tick shows it once
  RunTickJobs();
  ASSERT_EQ(dialogs.Fake.Errors.size(), 1u);
  EXPECT_EQ(dialogs.Fake.Errors[0], "Die Berechnung ist fehlgeschlagen.");

  // The program stays usable.
  SetWorkerTestStep({});
  StartComputation("max{0,x,y,z}");
  ASSERT_TRUE(WaitForIdle());
  EXPECT_GE(Polygons.size(), 6u);
  RunTickJobs();
  EXPECT_EQ(dialogs.Fake.Errors.size(), 1u);
}

TEST_F(Computation, ThreadThatCannotStartIsReported) {
  TScopedFakeDialogs dialogs;
  std::size_t asked = 0;
  SetWorkerStarter([&asked](std::size_t stack, std::function<void()>) {
    asked = stack;
    return false;
  });
  EXPECT_EQ(RandomPolynomialCommand(20, [] { return 0.5; }).has_value(), true);
  EXPECT_EQ(asked, 32768u);
  EXPECT_TRUE(Idle.load());
  EXPECT_TRUE(Terms.empty());
  EXPECT_TRUE(Polygons.empty());
  EXPECT_TRUE(NeedsRedraw.load());
  RunTickJobs();
  ASSERT_EQ(dialogs.Fake.Errors.size(), 1u);
  EXPECT_EQ(dialogs.Fake.Errors[0], "Die Berechnung ist fehlgeschlagen.");
}

TEST_F(Computation, FailureWhileFillingTheTermsIsReported) {
  TScopedFakeDialogs dialogs;
  int draws = 0;
  auto failing = [&draws]() -> double {
    if (++draws == 5) throw std::bad_alloc();
    return 0.5;
  };
  EXPECT_EQ(RandomPolynomialCommand(10, failing), std::nullopt);
  EXPECT_TRUE(Idle.load());
  EXPECT_TRUE(Terms.empty());
  RunTickJobs();
  EXPECT_EQ(dialogs.Fake.Errors.size(), 1u);
}

/// A polynomial with N distinct terms whose surface has many cells.
std::string ManyTermPolynomial(int n) {
  std::string text = "max{";
  for (int i = 0; i < n; ++i) {
    const int a = i % 5 - 2, b = (i / 5) % 5 - 2, c = (i / 25) % 5 - 2;
    const int d = -((a * a + b * b + c * c) * 3) + (i * 7) % 4;
    if (i > 0) text += ',';
    text += std::to_string(a) + "x+" + std::to_string(b) + "y+" + std::to_string(c) + "z+" +
            std::to_string(d);
  }
  return text + "}";
}

/// Runs a real worker through the seam, recording the stack it asked for.
void UseRealThreadRecordingStack(std::size_t* asked) {
  SetWorkerStarter([asked](std::size_t stack, std::function<void()> body) {
    *asked = stack;
    return StartDetachedThread(stack, std::move(body));
  });
}

// The worker runs on the stack it asked for (32768 bytes, raised to the
// platform minimum); GMP and the whole pipeline must fit in it.
TEST_F(ComputationStack, Degree3RandomSurface) {
  TScopedFakeDialogs dialogs;
  std::size_t asked = 0;
  UseRealThreadRecordingStack(&asked);
  SeedRandom(7);
  ASSERT_TRUE(RandomPolynomialCommand(20, RandomUniform).has_value());
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(asked, WorkerStackSize);
  EXPECT_FALSE(Polygons.empty());
  RunTickJobs();
  EXPECT_TRUE(dialogs.Fake.Errors.empty());
}

TEST_F(ComputationStack, HundredTwentyTerms) {
  TScopedFakeDialogs dialogs;
  std::size_t asked = 0;
  UseRealThreadRecordingStack(&asked);
  StartComputation(ManyTermPolynomial(120));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(asked, WorkerStackSize);
  EXPECT_GT(Polygons.size(), 100u);
  RunTickJobs();
  EXPECT_TRUE(dialogs.Fake.Errors.empty());
}

/// Polygons as lines of the polygon text file.
std::vector<std::string> PolygonLines() {
  std::vector<std::string> lines;
  for (const TPolygon& p : Polygons) lines.push_back(PolygonTextLine(p));
  return lines;
}

/// Runs real workers through the seam; each one first makes request FailAt
/// of its own GMP requests fail (0: only counts them).
void StartWorkersFailingGmpRequest(std::uint64_t failAt) {
  SetWorkerStarter([failAt](std::size_t stack, std::function<void()> body) {
    return StartDetachedThread(stack, [failAt, body = std::move(body)] {
      SetGmpAllocationFailure(failAt);
      body();
    });
  });
}

/// Where among a computation's GMP requests on the worker the failure falls.
struct TGmpFailureCase {
  const char* Name;
  std::string Text;
  std::size_t MinPolygons;  // of the whole computation
  int Place;                // 0: the first request, 1: the middle one, 2: the last one
  friend void PrintTo(const TGmpFailureCase& c, std::ostream* os) { *os << c.Name; }
};

class ComputationGmpFailure : public ComputationFixture,
                              public testing::WithParamInterface<TGmpFailureCase> {};

TEST_P(ComputationGmpFailure, IsReleasedReportedAndTheNextComputationIsWhole) {
  TScopedFakeDialogs dialogs;
  const std::string& text = GetParam().Text;
  // One thread for the cells, so that the requests come in the same order
  // in every run and request Place is the same one each time.
  SetWorkerCellThreads(1);
  StartWorkersFailingGmpRequest(0);
  StartComputation(text);
  ASSERT_TRUE(WaitForIdle());
  const std::uint64_t requests = GmpAllocationRequests();
  ASSERT_GT(requests, 0u);
  const std::vector<std::string> whole = PolygonLines();
  ASSERT_GE(whole.size(), GetParam().MinPolygons);

  // GMP's request fails; the reserve meets it and the worker ends between
  // cells as on bad_alloc: nothing kept, the dialog once, the reserve back.
  const std::uint64_t at[3] = {1, requests / 2, requests};
  StartWorkersFailingGmpRequest(at[GetParam().Place]);
  ShowSomeSurface();
  StartComputation(text);
  ASSERT_TRUE(WaitForIdle());
  // With cells left after the failing one, the worker stopped at the check
  // after that cell, not at the end.
  EXPECT_GE(GmpAllocationRequests(), at[GetParam().Place]);
  if (GetParam().Place < 2 && GetParam().MinPolygons > 0) {
    EXPECT_LT(GmpAllocationRequests(), requests);
  }
  EXPECT_TRUE(Polygons.empty());
  EXPECT_EQ(PolygonTree, nullptr);
  EXPECT_TRUE(Terms.empty());
  EXPECT_TRUE(NeedsRedraw.load());
  EXPECT_TRUE(GmpMemoryReserveHeld());
  EXPECT_FALSE(GmpMemoryExhausted());
  RunTickJobs();
  RunTickJobs();
  ASSERT_EQ(dialogs.Fake.Errors.size(), 1u);
  EXPECT_EQ(dialogs.Fake.Errors[0], "Die Berechnung ist fehlgeschlagen.");

  StartWorkersFailingGmpRequest(0);
  StartComputation(text);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(PolygonLines(), whole);
  RunTickJobs();
  EXPECT_EQ(dialogs.Fake.Errors.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Worker, ComputationGmpFailure,
    testing::Values(TGmpFailureCase{"FirstRequest", ManyTermPolynomial(40), 40, 0},
                    TGmpFailureCase{"MiddleRequest", ManyTermPolynomial(40), 40, 1},
                    TGmpFailureCase{"LastRequest", ManyTermPolynomial(40), 40, 2},
                    // One term: no cell is solved, the copy of the term is all GMP does.
                    TGmpFailureCase{"SingleTerm", "max{x, 1x}", 0, 0}),
    [](const testing::TestParamInfo<TGmpFailureCase>& info) {
      return std::string(info.param.Name);
    });

// With the cells shared out to four threads the failing request falls on
// whichever thread makes it; wherever it falls, the computation ends through
// the worker's one failure path.
TEST_F(Computation, GmpFailureWhileTheCellsRunOnFourThreadsIsReported) {
  TScopedFakeDialogs dialogs;
  const std::string text = ManyTermPolynomial(80);
  SetWorkerCellThreads(4);
  StartWorkersFailingGmpRequest(0);
  StartComputation(text);
  ASSERT_TRUE(WaitForIdle());
  const std::uint64_t requests = GmpAllocationRequests();
  const std::vector<std::string> whole = PolygonLines();
  ASSERT_GT(whole.size(), 80u);
  for (std::uint64_t at : {requests / 3, requests / 2, 2 * requests / 3}) {
    StartWorkersFailingGmpRequest(at);
    StartComputation(text);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_TRUE(Polygons.empty());
    EXPECT_EQ(PolygonTree, nullptr);
    EXPECT_TRUE(GmpMemoryReserveHeld());
    EXPECT_FALSE(GmpMemoryExhausted());
    RunTickJobs();
  }
  ASSERT_EQ(dialogs.Fake.Errors.size(), 3u);
  EXPECT_EQ(dialogs.Fake.Errors[2], "Die Berechnung ist fehlgeschlagen.");
  StartWorkersFailingGmpRequest(0);
  StartComputation(text);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(PolygonLines(), whole);
}

class ComputationStartGmpFailure : public ComputationFixture,
                                   public testing::WithParamInterface<TStartCase> {};

// The terms are made on the main thread: a GMP request there that only the
// reserve could meet ends the start before any worker runs.
TEST_P(ComputationStartGmpFailure, EndsTheStartWithTheDialog) {
  TScopedFakeDialogs dialogs;
  int started = 0;
  SetWorkerStarter([&started](std::size_t, std::function<void()>) { return ++started > 0; });
  SetGmpAllocationFailure(1);
  GetParam().Start();
  EXPECT_EQ(started, 0);
  EXPECT_TRUE(Idle.load());
  EXPECT_TRUE(Terms.empty());
  RunTickJobs();
  ASSERT_EQ(dialogs.Fake.Errors.size(), 1u);
  EXPECT_EQ(dialogs.Fake.Errors[0], "Die Berechnung ist fehlgeschlagen.");

  // The next start arms the reserve again and runs.
  ClearGmpAllocationFailure();
  SetWorkerStarter({});
  StartComputation("max{0,x,y,z}");
  ASSERT_TRUE(WaitForIdle());
  EXPECT_GE(Polygons.size(), 6u);
  EXPECT_TRUE(GmpMemoryReserveHeld());
}

INSTANTIATE_TEST_SUITE_P(
    ComputationStart, ComputationStartGmpFailure,
    testing::Values(TStartCase{"Draw", [] { StartComputation("max{0,x}"); }},
                    TStartCase{"Random", [] { RandomPolynomialCommand(10, [] { return 0.25; }); }}),
    [](const testing::TestParamInfo<TStartCase>& info) { return std::string(info.param.Name); });

/// The child of the test below: with the reserve used up and no room to map
/// it again, a start must fail with the dialog and start no worker; once
/// there is room again, the next start computes. Ends with code 0 when so.
/// (Unused where the sanitizers skip that test.)
[[noreturn, maybe_unused]] void StartWithoutRoomForTheReserve() {
  TScopedFakeDialogs dialogs;
  int started = 0;
  SetWorkerStarter([&started](std::size_t, std::function<void()>) { return ++started > 0; });
  SetGmpAllocationFailure(1);
  TBruch used(1, 3);  // its request fails and takes the reserve
  ClearGmpAllocationFailure();
  if (GmpMemoryReserveHeld()) std::_Exit(3);
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
  const rlim_t cap = AddressSpaceBytes() + (rlim_t{8} << 20);
  const rlimit tight{cap, old.rlim_max};
  if (setrlimit(RLIMIT_AS, &tight) != 0) std::_Exit(4);
  StartComputation("max{0,x}");
  RunTickJobs();
  if (started != 0 || !Idle.load() || dialogs.Fake.Errors.size() != 1) std::_Exit(5);
  if (setrlimit(RLIMIT_AS, &old) != 0) std::_Exit(6);
  StartComputation("max{0,x}");
  if (started != 1 || !GmpMemoryReserveHeld()) std::_Exit(7);
  std::_Exit(0);
}

TEST_F(Computation, StartWithoutRoomForTheReserveFailsWithTheDialog) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not run under an address-space limit";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartWithoutRoomForTheReserve(), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
