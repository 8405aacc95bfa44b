#include "platform/worker_thread.h"

#include <unistd.h>

#include <memory>
#include <mutex>
#include <utility>

namespace {

void* ThreadMain(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

/// The injected start failure (test seam).
struct TInjectedFailure {
  std::mutex Mutex;
  int Error = 0;
  unsigned Successes = 0;
};

TInjectedFailure& Injected() {
  static TInjectedFailure injected;
  return injected;
}

/// The error that the test seam makes this start fail with, 0 for none.
int InjectedError() {
  TInjectedFailure& injected = Injected();
  std::lock_guard<std::mutex> lock(injected.Mutex);
  if (injected.Error == 0) return 0;
  if (injected.Successes > 0) {
    --injected.Successes;
    return 0;
  }
  return injected.Error;
}

/// Creates a thread running Body with the given stack, detached or
/// joinable; 0 and the thread in Thread, or the reason it could not start
/// (Body then destroyed unrun). Throws std::bad_alloc when there is no
/// memory to hand Body over.
int CreateThread(TStackRequest stack, bool detached, std::function<void()>& body,
                 pthread_t& thread) {
  if (const int error = InjectedError()) return error;
  // The new thread takes ownership of the body once it has been created.
  auto heapBody = std::make_unique<std::function<void()>>(std::move(body));
  pthread_attr_t attr;
  if (const int error = pthread_attr_init(&attr)) return error;
  int error = 0;
  if (detached) error = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (error == 0 && stack) error = pthread_attr_setstacksize(&attr, EffectiveStackSize(*stack));
  if (error == 0) error = pthread_create(&thread, &attr, ThreadMain, heapBody.get());
  pthread_attr_destroy(&attr);
  if (error == 0) heapBody.release();
  return error;
}

}  // namespace

std::size_t EffectiveStackSize(std::size_t requested) {
  long minimum = sysconf(_SC_THREAD_STACK_MIN);
  if (minimum < 16384) minimum = 16384;
  // glibc carves static TLS out of the requested stack; leave room for it.
  std::size_t floor = static_cast<std::size_t>(minimum) + 65536;
  std::size_t size = requested < floor ? floor : requested;
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0) size = (size + page - 1) / page * page;
  return size;
}

bool StartDetachedThread(std::size_t requested, std::function<void()> body, int* error) {
  pthread_t thread;
  const int rc = CreateThread(requested, true, body, thread);
  if (error) *error = rc;
  return rc == 0;
}

TJoinableThread::TJoinableThread(TJoinableThread&& other) noexcept
    : thread_(other.thread_), joinable_(other.joinable_), error_(other.error_) {
  other.joinable_ = false;
}

TJoinableThread& TJoinableThread::operator=(TJoinableThread&& other) noexcept {
  if (this != &other) {
    Join();
    thread_ = other.thread_;
    joinable_ = other.joinable_;
    error_ = other.error_;
    other.joinable_ = false;
  }
  return *this;
}

TJoinableThread::~TJoinableThread() { Join(); }

void TJoinableThread::Join() {
  if (!joinable_) return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
}

TJoinableThread StartJoinableThread(TStackRequest stack, std::function<void()> body) {
  TJoinableThread handle;
  handle.error_ = CreateThread(stack, false, body, handle.thread_);
  handle.joinable_ = handle.error_ == 0;
  return handle;
}

void InjectThreadStartFailure(int error, unsigned successes) {
  TInjectedFailure& injected = Injected();
  std::lock_guard<std::mutex> lock(injected.Mutex);
  injected.Error = error;
  injected.Successes = successes;
}
