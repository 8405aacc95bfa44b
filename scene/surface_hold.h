#pragma once
/// The hand-over of the surface (Polygons, PolygonTree) on the main thread:
/// a hold that keeps Idle false while a piece of work lives and, however the
/// work ends (also by an exception), gives Idle back and asks for a frame;
/// and the one place for work that waits while other work holds the surface.
/// Two kinds wait, and run in this order once Idle is set: reads (a save),
/// which must see the surface as the running work leaves it, so each change
/// that takes the surface runs them first; and changes (a recolour), which
/// the frame tick runs, each with the surface taken for it. Main thread only.

#include <functional>
#include <optional>
#include <string>

/// Idle held false for one piece of main-thread work. Made only by
/// TakeSurface; movable, not copyable.
class TSurfaceHold {
public:
  TSurfaceHold(TSurfaceHold&& other) noexcept : held_(other.held_) { other.held_ = false; }
  TSurfaceHold& operator=(TSurfaceHold&&) = delete;
  TSurfaceHold(const TSurfaceHold&) = delete;
  TSurfaceHold& operator=(const TSurfaceHold&) = delete;
  /// Gives the surface back (GiveSurfaceBack) unless passed to a worker.
  ~TSurfaceHold();

  /// The surface goes on to a worker, which gives it back at its own end
  /// (GiveSurfaceBack); this hold then gives nothing back.
  void PassToWorker() { held_ = false; }

private:
  friend std::optional<TSurfaceHold> TakeSurface(const std::function<void()>& beforeChange);
  TSurfaceHold() = default;
  bool held_ = true;
};

/// Takes the surface when Idle is set: first runs BeforeChange (what waited
/// for the surface as it is now; empty: nothing), then takes Idle if it is
/// still set (BeforeChange may show a dialog, in which other work can take
/// it). Empty result: the surface belongs to other work and nothing ran.
std::optional<TSurfaceHold> TakeSurface(const std::function<void()>& beforeChange);

/// For work that changes the surface (a computation, a load, a drag step, a
/// recolour): runs the reads that wait (RunWaitingReads), then takes Idle.
/// Empty when other work holds the surface (also when it took it during a
/// read's error dialog): then nothing may change. The hold gives Idle back
/// and asks for a frame.
std::optional<TSurfaceHold> TakeSurfaceForChange();

/// For an export that only reads the surface: takes Idle without running
/// the waiting reads. An export is itself run by the save dispatch, after
/// the saves chosen before it, so nothing that waits must come first.
std::optional<TSurfaceHold> TakeSurfaceForExport();

/// Queues Read, work that reads the surface (a save), to run once Idle is
/// set, after the reads queued before it and before the next change.
void WaitToRead(std::function<void()> read);
/// Queues Change, work that changes the surface, to run at the next
/// RunWaitingWork that finds Idle set, with the surface taken for it. A
/// change that waits under the same Key is replaced (the later choice
/// wins) and keeps its place.
void WaitToChange(const std::string& key, std::function<void()> change);
/// True while a read waits.
bool ReadWaiting();
/// True while a change waits under Key.
bool ChangeWaiting(const std::string& key);

/// Runs the reads that wait, in their order, while Idle is set (each leaves
/// the queue before it runs: a read's error dialog may run the frame tick
/// again); asks for a frame when one ran.
void RunWaitingReads();
/// The frame tick's turn of the waiting work: the reads (RunWaitingReads),
/// then each change in its order with the surface taken for it
/// (TakeSurfaceForChange; the hold asks for a frame). What finds the
/// surface held keeps waiting.
void RunWaitingWork();

/// Drops all the work that waits, as at a fresh start (ResetSceneState
/// calls it).
void ClearWaitingWork();
