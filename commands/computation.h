#pragma once
/// The commands that start a surface computation (typed polynomial, random
/// polynomial) and the worker thread that computes it. The main thread and
/// the worker hand the surface over only through Idle and NeedsRedraw.

#include "exact/bvector.h"
#include "geometry/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

/// Stack size asked for the worker thread (raised to the platform minimum).
inline constexpr std::size_t WorkerStackSize = 32768;

/// Text of the error dialog after a computation that could not finish.
inline constexpr const char* ComputationFailedText = "Die Berechnung ist fehlgeschlagen.";

/// The draw command ("Zeichne", Enter, "-p"): unless Idle, returns at once;
/// otherwise runs the saves that wait, releases the surface on show, resets
/// the view rotation, stores editText as CurrentPolynomial, arms GMP's
/// memory reserve, parses the text into Terms and starts the worker. When
/// memory is short for any of it, or no thread starts, the start fails like
/// a failed computation (its reason on stderr, the dialog at the next tick).
void StartComputation(const std::string& editText);

/// The random-polynomial command with TermCount terms (10 or 20): nothing
/// when not Idle (no value is drawn); otherwise the computation of a random
/// polynomial is started and its text, for the edit line, returned.
std::optional<std::string> RandomPolynomialCommand(int termCount,
                                                   const std::function<double()>& random);

/// One computation as the worker thread runs it: the drawing box and the
/// colour it computes with, and its body. It takes its own copy of the box
/// and DrawColor when it is made, so the whole computation sees one box and
/// one colour whatever the main thread does meanwhile.
class TComputationJob {
public:
  TComputationJob(int32_t maxX, int32_t maxY, int32_t maxZ, TColor color);

  /// The worker body: computes the exact cells of Terms, empties Terms, fills
  /// Polygons, builds PolygonTree and then sets Idle and NeedsRedraw. On any
  /// failure (std::bad_alloc, or a request inside GMP that only the reserve
  /// of exact/gmp_memory.h could meet) it writes the reason in one line on
  /// stderr, releases Terms, Polygons and PolygonTree instead, arms GMP's
  /// reserve again, marks the failure for the next frame tick and still sets
  /// both flags.
  void Execute();

private:
  int32_t MaxX_, MaxY_, MaxZ_;
  TColor Color_;
  std::function<void()> TestStep_;
  unsigned CellThreads_;
};

/// The frame-tick hook: shows the error dialog once for each computation
/// that failed since the last call. Main thread only.
void ReportComputationFailure();

/// Puts the computation commands' own state back to its start: no failure
/// waiting for its dialog, no test step, the real thread creation.
void ResetComputationState();

/// Test seam: Step runs on the worker, after Polygons are filled and before
/// the ordering tree is built, in every computation started from now on. It
/// may throw to simulate a failure or block to hold a computation open.
/// An empty function removes it.
void SetWorkerTestStep(std::function<void()> step);

/// Test seam: the number of threads that the exact cells of every
/// computation started from now on are shared out to; 0, the start value,
/// is every core the process may use (DefaultCellThreads).
void SetWorkerCellThreads(unsigned threads);

/// Test seam: replaces the thread creation (same contract as
/// StartDetachedThread); an empty function restores the real one.
void SetWorkerStarter(std::function<bool(std::size_t, std::function<void()>)> starter);
