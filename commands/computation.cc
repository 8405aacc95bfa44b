#include "commands/computation.h"

#include "exact/gmp_memory.h"
#include "exact/stderr_line.h"
#include "platform/dialogs.h"
#include "platform/worker_thread.h"
#include "scene/state.h"
#include "scene/surface_hold.h"
#include "surface/exact_pipeline.h"
#include "surface/polynomial_parser.h"
#include "surface/random_polynomial.h"
#include "view/polygon_tree.h"
#include "view/rotation.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace {

/// What the computation commands keep between calls.
struct TComputationState {
  /// Set by a worker (or a failed start) that could not finish; taken by
  /// the frame-tick hook, which shows the dialog.
  std::atomic<bool> Failed{false};
  /// Test step run inside the worker (main thread sets it; each worker
  /// takes a copy when it is made).
  std::function<void()> WorkerTestStep;
  /// Replacement thread creation, empty for the real one.
  std::function<bool(std::size_t, std::function<void()>)> WorkerStarter;
  /// Threads for the exact cells, 0 for every usable core.
  unsigned CellThreads = 0;
};

TComputationState& State() {
  static TComputationState state;
  return state;
}

/// Out of memory before the computation: GMP's reserve cannot be armed.
struct TNoGmpReserve : std::bad_alloc {
  const char* what() const noexcept override {
    return "Speicher reicht nicht (keine Reserve für GMP)";
  }
};

/// Gives GMP its reserve for the computation about to start (exact/gmp_memory.h);
/// throws std::bad_alloc when memory is too short even for that.
void ArmExactMemory() {
  if (!ArmGmpMemoryReserve()) throw TNoGmpReserve();
}

/// Why the computation failed, read inside the handler that caught it (and
/// before GMP's reserve is armed again, which clears its mark).
const char* CurrentFailureReason() {
  try {
    throw;
  } catch (const TNoGmpReserve& error) {
    return error.what();
  } catch (const std::bad_alloc&) {
    return GmpMemoryExhausted() ? "Speicher reicht nicht (in GMP, aus seiner Reserve bedient)"
                                : "Speicher reicht nicht";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "Grund unbekannt";
  }
}

/// The failure's line on stderr, as file failures have theirs. Allocates
/// nothing: memory may be short.
void PrintFailure(const char* reason) {
  char line[512];
  const int n = std::snprintf(line, sizeof line, "Berechnung: %s", reason);
  if (n <= 0) return;
  PrintErrorLine(std::string_view(line, std::min(static_cast<std::size_t>(n), sizeof line - 1)));
}

/// Empties Terms and gives its memory back.
void ReleaseTerms() { TBVectorList().swap(Terms); }

/// Opening steps of every computation start: take the surface (after the
/// saves that waited for it), release the surface on show and its ordering
/// tree, reset the view rotation. Empty when a computation, load, drag step
/// or export holds Idle.
std::optional<TSurfaceHold> OpenComputation() {
  std::optional<TSurfaceHold> surface = TakeSurfaceForChange();
  if (!surface) return surface;
  ReleaseSurface();
  ResetRotation();
  return surface;
}

/// Ends a start that failed on the main thread before any worker ran (no
/// thread, no memory) for Reason: nothing is computed, the frame tick
/// reports it. The caller's hold gives the surface back.
void AbandonStart(const char* reason) {
  PrintFailure(reason);
  ReleaseTerms();
  State().Failed.store(true, std::memory_order_release);
}

/// Closing steps: start the worker on the filled Terms, hand it the surface,
/// then ask for a frame. If no thread can be made, the computation ends here
/// as a failed one.
void CloseComputation(TSurfaceHold& surface) {
  TComputationJob worker(MaxX, MaxY, MaxZ, DrawColor);
  std::function<void()> body = [worker]() mutable { worker.Execute(); };
  const auto& starter = State().WorkerStarter;
  const bool started = starter ? starter(WorkerStackSize, std::move(body))
                               : StartDetachedThread(WorkerStackSize, std::move(body));
  if (!started) {
    AbandonStart("kein Thread für die Berechnung");
    return;
  }
  surface.PassToWorker();
  RequestFrame();
}

}  // namespace

void StartComputation(const std::string& editText) {
  std::optional<TSurfaceHold> surface = OpenComputation();
  if (!surface) return;
  try {
    CurrentPolynomial = editText;
    ArmExactMemory();
    std::string s = editText;
    NormalizePolynomialText(s);
    ParsePolynomialTerms(s, Terms, 0);
    ThrowIfGmpMemoryExhausted();
    CloseComputation(*surface);
  } catch (...) {
    AbandonStart(CurrentFailureReason());
  }
}

std::optional<std::string> RandomPolynomialCommand(int termCount,
                                                   const std::function<double()>& random) {
  std::optional<TSurfaceHold> surface = OpenComputation();
  if (!surface) return std::nullopt;
  try {
    ArmExactMemory();
    std::string text = MakeRandomPolynomial(termCount, random, Terms);
    ThrowIfGmpMemoryExhausted();
    CurrentPolynomial = text;
    CloseComputation(*surface);
    return text;
  } catch (...) {
    AbandonStart(CurrentFailureReason());
    return std::nullopt;
  }
}

TComputationJob::TComputationJob(int32_t maxX, int32_t maxY, int32_t maxZ, TColor color)
    : MaxX_(maxX),
      MaxY_(maxY),
      MaxZ_(maxZ),
      Color_(color),
      TestStep_(State().WorkerTestStep),
      CellThreads_(State().CellThreads) {}

void TComputationJob::Execute() {
  try {
    // Every cell with more than two vertices as a polygon, in cell order;
    // the exact cells are released as they are converted.
    Polygons = ComputeSurfacePolygons(Terms, MaxX_, MaxY_, MaxZ_, Color_, CellThreads_);
    ReleaseTerms();
    if (TestStep_) TestStep_();
    RebuildPolygonTree();
    // A request inside GMP that only the reserve could meet after the
    // pipeline's last check (the copy of fewer than two terms) fails the
    // computation as bad_alloc would.
    ThrowIfGmpMemoryExhausted();
  } catch (...) {
    // Out of memory or the like: drop the half-made result so that the
    // program stays usable, and let the main thread say so.
    PrintFailure(CurrentFailureReason());
    ReleaseTerms();
    ReleaseSurface();
    // Memory is back: GMP gets its reserve again at once (the next start
    // arms it too, should this fail now).
    ArmGmpMemoryReserve();
    State().Failed.store(true, std::memory_order_release);
  }
  // Hand-off: every write to Polygons and PolygonTree comes before it.
  GiveSurfaceBack();
}

void ReportComputationFailure() {
  if (State().Failed.exchange(false, std::memory_order_acq_rel)) {
    Dialogs().ShowError(ComputationFailedText);
  }
}

void ResetComputationState() {
  TComputationState& state = State();
  state.Failed.store(false, std::memory_order_release);
  state.WorkerTestStep = {};
  state.WorkerStarter = {};
  state.CellThreads = 0;
}

void SetWorkerCellThreads(unsigned threads) { State().CellThreads = threads; }

void SetWorkerTestStep(std::function<void()> step) { State().WorkerTestStep = std::move(step); }

void SetWorkerStarter(std::function<bool(std::size_t, std::function<void()>)> starter) {
  State().WorkerStarter = std::move(starter);
}
