#include "platform/random.h"

#include <chrono>
#include <random>

namespace {

std::mt19937_64& Generator() {
  static std::mt19937_64 gen(
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return gen;
}

}  // namespace

double RandomUniform() {
  // A multiple of 2^-32 in [0, 1), so that r * 40 - 20 is exact.
  return static_cast<double>(Generator()() >> 32) * 0x1.0p-32;
}

void SeedRandom(uint64_t seed) { Generator().seed(seed); }
