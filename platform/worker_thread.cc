#include "platform/worker_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <memory>

namespace {

void* ThreadMain(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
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

bool StartDetachedThread(std::size_t requested, std::function<void()> body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, EffectiveStackSize(requested));
  // The new thread takes ownership of the body once it has been created.
  auto heapBody = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, ThreadMain, heapBody.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  heapBody.release();
  return true;
}
