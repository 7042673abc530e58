// The game's random source: a standard generator seeded from the clock, or from a fixed seed
// (`--seed=N`) so that a run can be reproduced by a test or by a sysop reporting a fault. Each
// visit holds its own.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

struct GameRandom {
  std::mt19937 engine;
  // Every reseed uses this seed instead of the clock when set.
  std::optional<uint64_t> fixed_seed;
};

// A uniform value from 0 to n - 1 (n >= 1).
int RandomBelow(std::mt19937& rng, int n);

// Seeds the generator: from the fixed seed when one is set, otherwise from the clock.
void ReseedGameRandom(GameRandom& random);

// Seeds the generator with `seed` now (tests), without changing the fixed seed.
void SeedGameRandom(GameRandom& random, uint64_t seed);
