#include "game/random.h"

#include <chrono>

namespace {

struct RandomState {
  std::mt19937 engine;
  std::optional<uint64_t> fixed_seed;
};

RandomState& State() {
  static RandomState state;
  return state;
}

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

std::mt19937& GameRandom() { return State().engine; }

int RandomBelow(std::mt19937& rng, int n) {
  if (n <= 1) return 0;
  std::uniform_int_distribution<int> dist(0, n - 1);
  return dist(rng);
}

int RandomBelow(int n) { return RandomBelow(State().engine, n); }

void SetFixedSeed(std::optional<uint64_t> seed) { State().fixed_seed = seed; }


void ReseedGameRandom() {
  RandomState& s = State();
  SeedEngine(s.engine, s.fixed_seed ? *s.fixed_seed : ClockSeed());
}

void SeedGameRandom(uint64_t seed) { SeedEngine(State().engine, seed); }

void ResetGameRandom() { State() = RandomState{}; }
