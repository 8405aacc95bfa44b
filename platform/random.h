#pragma once
/// The program's uniform pseudo-random generator.

#include <cstdint>
#include <functional>

/// A uniform value in [0, 1) from the generator seeded once from the clock.
double RandomUniform();
/// Reseeds the generator (for tests).
void SeedRandom(uint64_t seed);
