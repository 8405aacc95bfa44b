#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <future>

namespace {

TEST(WorkerThread, StackSizeIsRaisedToTheFloorAndWholePages) {
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t minimum = static_cast<std::size_t>(sysconf(_SC_THREAD_STACK_MIN));
  for (std::size_t requested :
       {std::size_t{0}, std::size_t{32768}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
    const std::size_t size = EffectiveStackSize(requested);
    EXPECT_GE(size, requested) << requested;
    EXPECT_GE(size, minimum + 65536) << "room for the static TLS above the minimum";
    EXPECT_EQ(size % static_cast<std::size_t>(page), 0u) << requested;
  }
  // A large request is kept (only rounded to a page).
  EXPECT_LT(EffectiveStackSize(std::size_t{1} << 20), (std::size_t{1} << 20) + page);
}

TEST(WorkerThread, BodyRunsDetachedOnAStackOfTheEffectiveSize) {
  std::promise<std::size_t> stack;
  std::future<std::size_t> result = stack.get_future();
  ASSERT_TRUE(StartDetachedThread(32768, [&stack] {
    pthread_attr_t attr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &size);
      pthread_attr_destroy(&attr);
    }
    int detached = 0;
    pthread_attr_t self;
    pthread_getattr_np(pthread_self(), &self);
    pthread_attr_getdetachstate(&self, &detached);
    pthread_attr_destroy(&self);
    stack.set_value(detached == PTHREAD_CREATE_DETACHED ? size : 0);
  }));
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), EffectiveStackSize(32768));
}

}  // namespace
