#pragma once
/// Every thread of the program starts here: the computation's worker, the
/// cell threads it shares its terms out to, the PNG encoder's helper and
/// the helper that writes or puts a file in place.
///
/// Stack: a thread that asks for a size gets EffectiveStackSize of it; one
/// that asks for none (kDefaultStack) gets the platform's default, which
/// glibc takes from the stack limit, as for std::thread.
///
/// When no thread can start (pthread_create refuses: too many threads, no
/// memory for a stack), the start says so, with pthread_create's error
/// number, and the body is destroyed without having run. What the caller
/// does then follows one rule: work that the calling thread can do itself
/// runs there instead, with the same result, later; work that must run
/// beside the calling thread fails its command, which says so in its German
/// error dialog. So:
///  - the cell threads of the computation: fewer of them; the calling thread
///    takes the terms the missing ones would have taken;
///  - putting a written file in place, or writing it: on the calling thread,
///    without progress reports in between;
///  - the computation's worker: the computation fails (the main thread must
///    stay free for the windows), reported at the next frame tick;
///  - the PNG encoder's helper: the export fails with the write-error dialog
///    (the encoder waits for strips that the caller renders meanwhile).
///
/// Memory that runs out while the body is handed over is no failed start:
/// std::bad_alloc leaves the start as from any other allocation, and the
/// caller's own out-of-memory path takes it.

#include <cstddef>
#include <functional>
#include <optional>
#include <pthread.h>

/// The requested stack size raised to what the platform needs at least.
std::size_t EffectiveStackSize(std::size_t requested);

/// A stack request: bytes (raised by EffectiveStackSize), or none for the
/// platform's default.
using TStackRequest = std::optional<std::size_t>;
inline constexpr TStackRequest kDefaultStack = std::nullopt;

/// Runs Body on a new detached thread whose stack is at least Requested bytes
/// (raised to the platform minimum). Returns false when no thread could be
/// created; Body is then not run. Error, when given, gets the reason (0 on
/// success). std::bad_alloc as for StartJoinableThread.
bool StartDetachedThread(std::size_t requested, std::function<void()> body, int* error = nullptr);

/// A thread that is joined before its handle goes away (or an empty handle
/// when the start failed). Moving hands the thread on.
class TJoinableThread {
public:
  TJoinableThread() = default;
  TJoinableThread(TJoinableThread&& other) noexcept;
  /// Joins the thread held so far, then takes Other's.
  TJoinableThread& operator=(TJoinableThread&& other) noexcept;
  TJoinableThread(const TJoinableThread&) = delete;
  TJoinableThread& operator=(const TJoinableThread&) = delete;
  /// Joins.
  ~TJoinableThread();

  /// True while a started thread is held and not yet joined.
  bool Joinable() const { return joinable_; }
  /// Why the start failed (pthread_create's error number), 0 otherwise.
  int StartError() const { return error_; }
  /// Waits for the thread to end; nothing when none is held.
  void Join();

private:
  friend TJoinableThread StartJoinableThread(TStackRequest stack, std::function<void()> body);
  pthread_t thread_{};
  bool joinable_ = false;
  int error_ = 0;
};

/// Runs Body on a new thread with the given stack; the handle is not
/// Joinable when no thread could be created (Body is then not run) and
/// StartError gives the reason. Throws std::bad_alloc (Body not run) when
/// there is no memory to hand Body over.
TJoinableThread StartJoinableThread(TStackRequest stack, std::function<void()> body);

/// Test seam: every thread start from now on fails with Error (as
/// pthread_create would, e.g. EAGAIN) once the next Successes starts have
/// succeeded; Error 0 ends it. Counted over all threads of the process.
void InjectThreadStartFailure(int error, unsigned successes = 0);

/// InjectThreadStartFailure for the lifetime of the object.
class TScopedThreadStartFailure {
public:
  explicit TScopedThreadStartFailure(int error, unsigned successes = 0) {
    InjectThreadStartFailure(error, successes);
  }
  ~TScopedThreadStartFailure() { InjectThreadStartFailure(0); }
  TScopedThreadStartFailure(const TScopedThreadStartFailure&) = delete;
  TScopedThreadStartFailure& operator=(const TScopedThreadStartFailure&) = delete;
};
