#include "platform/random.h"

#include <chrono>
#include <random>

namespace {

std::mt19937_64& Generator() {
  static std::mt19937_64 gen(static_cast<uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  return gen;
}

}  // namespace

double RandomUniform() {
  // 53 random bits: a value in [0, 1) that never rounds up to 1.
  return static_cast<double>(Generator()() >> 11) * 0x1.0p-53;
}

void SeedRandom(uint64_t seed) { Generator().seed(seed); }
