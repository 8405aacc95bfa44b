#pragma once
/// The one way main-thread work takes the surface (Polygons, PolygonTree)
/// for itself and gives it back: a hold that keeps Idle false while it
/// lives and, however the work ends (also by an exception), gives Idle back
/// and asks for a frame. commands/surface_hand_over.h adds the waiting saves.

#include <functional>
#include <optional>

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
/// Main thread only.
std::optional<TSurfaceHold> TakeSurface(const std::function<void()>& beforeChange);
