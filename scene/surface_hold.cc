#include "scene/surface_hold.h"

#include "scene/state.h"

#include <deque>
#include <utility>

namespace {

/// A change that waits, and the key it waits under.
struct TWaitingChange {
  std::string Key;
  std::function<void()> Change;
};

/// The work that waits for the surface, in the order it was queued: the
/// state the hand-over adds to the program's.
struct TWaitingWork {
  std::deque<std::function<void()>> Reads;
  std::deque<TWaitingChange> Changes;
};

TWaitingWork WaitingWork;

}  // namespace

TSurfaceHold::~TSurfaceHold() {
  if (held_) GiveSurfaceBack();
}

std::optional<TSurfaceHold> TakeSurface(const std::function<void()>& beforeChange) {
  if (!Idle.load(std::memory_order_acquire)) return std::nullopt;
  if (beforeChange) beforeChange();
  if (!TryTakeIdle()) return std::nullopt;
  return TSurfaceHold();
}

std::optional<TSurfaceHold> TakeSurfaceForChange() { return TakeSurface(RunWaitingReads); }

std::optional<TSurfaceHold> TakeSurfaceForExport() { return TakeSurface(nullptr); }

void WaitToRead(std::function<void()> read) { WaitingWork.Reads.push_back(std::move(read)); }

void WaitToChange(const std::string& key, std::function<void()> change) {
  for (TWaitingChange& waiting : WaitingWork.Changes) {
    if (waiting.Key == key) {
      waiting.Change = std::move(change);
      return;
    }
  }
  WaitingWork.Changes.push_back({key, std::move(change)});
}

bool ReadWaiting() { return !WaitingWork.Reads.empty(); }

bool ChangeWaiting(const std::string& key) {
  for (const TWaitingChange& waiting : WaitingWork.Changes) {
    if (waiting.Key == key) return true;
  }
  return false;
}

void RunWaitingReads() {
  std::deque<std::function<void()>>& reads = WaitingWork.Reads;
  bool ran = false;
  while (!reads.empty() && Idle.load(std::memory_order_acquire)) {
    const std::function<void()> read = std::move(reads.front());
    reads.pop_front();
    read();
    ran = true;
  }
  if (ran) RequestFrame();
}

void RunWaitingWork() {
  RunWaitingReads();
  std::deque<TWaitingChange>& changes = WaitingWork.Changes;
  while (!changes.empty()) {
    const std::optional<TSurfaceHold> surface = TakeSurfaceForChange();
    // A read's error dialog may have let a tick run the changes meanwhile.
    if (!surface || changes.empty()) return;
    // Out of the queue before it runs, as a read: it may run the tick again.
    const std::function<void()> change = std::move(changes.front().Change);
    changes.pop_front();
    change();
  }
}

void ClearWaitingWork() { WaitingWork = TWaitingWork(); }
