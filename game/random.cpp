#include "game/random.h"

#include <chrono>

namespace {

void SeedEngine(std::mt19937& engine, uint64_t seed) {
  // Both halves of the seed reach the generator's state.
  std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
  engine.seed(seq);
}

uint64_t ClockSeed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
         (static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ticks).count())
          << 17);
}

}  // namespace

int RandomBelow(std::mt19937& rng, int n) {
  if (n <= 1) return 0;
  std::uniform_int_distribution<int> dist(0, n - 1);
  return dist(rng);
}

void ReseedGameRandom(GameRandom& random) {
  SeedEngine(random.engine, random.fixed_seed ? *random.fixed_seed : ClockSeed());
}

void SeedGameRandom(GameRandom& random, uint64_t seed) { SeedEngine(random.engine, seed); }
