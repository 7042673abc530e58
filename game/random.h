// The game's one random source: a standard generator seeded from the clock, or from a fixed seed
// (`--seed=N`) so that a run can be reproduced by a test or by a sysop reporting a fault.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

std::mt19937& GameRandom();

// A uniform value from 0 to n - 1 (n >= 1), from the game's generator or a given one.
int RandomBelow(int n);
int RandomBelow(std::mt19937& rng, int n);

// From now on every reseed uses this seed instead of the clock; nullopt goes back to the clock.
void SetFixedSeed(std::optional<uint64_t> seed);

// Seeds the generator: from the fixed seed when one is set, otherwise from the clock.
void ReseedGameRandom();

// Seeds the generator with `seed` now (tests), without changing the fixed seed.
void SeedGameRandom(uint64_t seed);

// Back to the state at program start (tests).
void ResetGameRandom();
