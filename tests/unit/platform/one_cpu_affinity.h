#pragma once
// Puts the calling thread on one CPU of its affinity mask for the lifetime
// of the object and gives it its own mask back afterwards (threads it
// starts meanwhile inherit the one CPU).

#include <sched.h>

#include <gtest/gtest.h>

class TOneCpuAffinity {
public:
  TOneCpuAffinity() : saved_(CPU_ALLOC(kCpus)) {
    if (!saved_ || sched_getaffinity(0, kBytes, saved_) != 0) return;
    cpu_set_t* one = CPU_ALLOC(kCpus);
    if (!one) return;
    CPU_ZERO_S(kBytes, one);
    for (int cpu = 0; cpu < kCpus; ++cpu) {
      if (CPU_ISSET_S(cpu, kBytes, saved_)) {
        CPU_SET_S(cpu, kBytes, one);
        break;
      }
    }
    set_ = sched_setaffinity(0, kBytes, one) == 0;
    CPU_FREE(one);
  }
  ~TOneCpuAffinity() {
    if (set_) {
      EXPECT_EQ(sched_setaffinity(0, kBytes, saved_), 0) << "mask not restored";
    }
    if (saved_) CPU_FREE(saved_);
  }
  TOneCpuAffinity(const TOneCpuAffinity&) = delete;
  TOneCpuAffinity& operator=(const TOneCpuAffinity&) = delete;

  /// True once the thread runs on one CPU.
  bool Set() const { return set_; }

private:
  static constexpr int kCpus = 8192;
  static inline const std::size_t kBytes = CPU_ALLOC_SIZE(kCpus);
  cpu_set_t* saved_;
  bool set_ = false;
};
