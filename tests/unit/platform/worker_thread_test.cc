#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>
#include <vector>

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

/// The stack size of the calling thread.
std::size_t OwnStackSize() {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

/// The stack size that a thread started without a request gets.
std::size_t DefaultStackSize() {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

TEST(JoinableThread, RunsTheBodyOnItsOwnThreadAndJoinsBeforeTheHandleGoes) {
  std::atomic<bool> ended{false};
  pthread_t self = pthread_self(), body = self;
  {
    TJoinableThread thread = StartJoinableThread(kDefaultStack, [&] {
      body = pthread_self();
      // Long enough that a handle that did not wait would be seen.
      for (int i = 0; i < 100; ++i) sched_yield();
      ended = true;
    });
    ASSERT_TRUE(thread.Joinable());
    EXPECT_EQ(thread.StartError(), 0);
    TJoinableThread moved = std::move(thread);
    EXPECT_FALSE(thread.Joinable());
    EXPECT_TRUE(moved.Joinable());
  }
  EXPECT_TRUE(ended.load()) << "the handle went before the thread ended";
  EXPECT_FALSE(pthread_equal(body, self));
}

TEST(JoinableThread, StackAsAskedOrThePlatformDefault) {
  // glibc may hand a thread a kept stack of a thread that ended, up to four
  // times as large as asked: a stack is at least what was asked for, and a
  // small request is far below the default.
  const std::size_t byDefault = DefaultStackSize();
  for (const std::size_t asked : {std::size_t{32768}, std::size_t{200000}}) {
    std::size_t stack = 0;
    StartJoinableThread(asked, [&stack] { stack = OwnStackSize(); }).Join();
    EXPECT_GE(stack, EffectiveStackSize(asked)) << asked;
    EXPECT_LT(stack, byDefault) << asked;
  }
  std::size_t stack = 0;
  StartJoinableThread(kDefaultStack, [&stack] { stack = OwnStackSize(); }).Join();
  EXPECT_GE(stack, byDefault);
}

TEST(JoinableThread, AssigningJoinsTheThreadHeldBefore) {
  std::atomic<bool> firstEnded{false};
  TJoinableThread thread = StartJoinableThread(kDefaultStack, [&] {
    for (int i = 0; i < 100; ++i) sched_yield();
    firstEnded = true;
  });
  thread = StartJoinableThread(kDefaultStack, [] {});
  EXPECT_TRUE(firstEnded.load());
  thread.Join();
  EXPECT_FALSE(thread.Joinable());
  thread.Join();  // nothing held: nothing to do
}

TEST(ThreadStartFailure, TheBodyIsDestroyedUnrunAndTheReasonKept) {
  // The shared flag tells whether the body ran; its use count whether the
  // body (and what it holds) is gone.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  {
    TScopedThreadStartFailure failure(EAGAIN);
    TJoinableThread thread = StartJoinableThread(kDefaultStack, [ran] { *ran = true; });
    EXPECT_FALSE(thread.Joinable());
    EXPECT_EQ(thread.StartError(), EAGAIN);
    EXPECT_EQ(ran.use_count(), 1) << "the body is kept somewhere";
    int error = 0;
    EXPECT_FALSE(StartDetachedThread(
        32768, [ran] { *ran = true; }, &error));
    EXPECT_EQ(error, EAGAIN);
    EXPECT_EQ(ran.use_count(), 1);
  }
  EXPECT_FALSE(ran->load());
  // The failure ends with its scope.
  TJoinableThread thread = StartJoinableThread(kDefaultStack, [ran] { *ran = true; });
  ASSERT_TRUE(thread.Joinable());
  thread.Join();
  EXPECT_TRUE(ran->load());
}

TEST(ThreadStartFailure, StartsAfterTheSuccessesAllowedFail) {
  TScopedThreadStartFailure failure(ENOMEM, 2);
  std::atomic<int> ran{0};
  std::vector<int> errors;
  for (int i = 0; i < 4; ++i) {
    TJoinableThread thread = StartJoinableThread(kDefaultStack, [&ran] { ++ran; });
    errors.push_back(thread.StartError());
  }
  EXPECT_EQ(errors, (std::vector<int>{0, 0, ENOMEM, ENOMEM}));
  EXPECT_EQ(ran.load(), 2);
}

}  // namespace
