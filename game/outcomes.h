// The odds of the machine: one table of the winning outcomes (draw numbers, what the reels show,
// what they pay), the losing line, and the choices a spin makes. Pure: no drawing, no files; the
// play code (spin.cpp) draws and pays what these functions decide.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "game/random.h"

// The symbols of the reels, numbered as the reels know them.
enum Symbol : int8_t { Cherry = 0, Lemon = 1, Plum = 2, Orange = 3, Bell = 4, Bar = 5 };
constexpr int kSymbolCount = 6;
constexpr int8_t kNoSymbol = 10;  // an exclusion that excludes nothing

// One reel of an outcome's line: a fixed symbol, or a random filler that is neither of two symbols.
struct ReelRule {
  int8_t fixed = -1;  // 0-5, or -1 for a filler
  int8_t not_a = kNoSymbol;
  int8_t not_b = kNoSymbol;
  constexpr bool IsFiller() const { return fixed < 0; }
};

enum class OutcomeId : uint8_t {
  kJackpot,
  kFiveCherries,
  kFourCherries,
  kThreeCherries,
  kTwoCherries,
  kOneCherry,
  kFiveLemons,
  kFourLemons,
  kThreeLemons,
  kTwoLemons,
  kFiveOranges,
  kFourOranges,
  kThreeOranges,
  kFivePlums,
  kFourPlums,
  kFiveBells,
};
constexpr int kWinningOutcomes = 16;
constexpr int kDrawNumbers = 1000;  // a spin draws 1 to 1000
constexpr double kJackpotRise = 50000;
constexpr double kJackpotStart = 50000;

struct Outcome {
  OutcomeId id;
  const char* name;
  int8_t symbol;     // the paying symbol
  int8_t run;        // how many of it, counted from the end it sits at
  int16_t multiple;  // credited: multiple x bet; 0 for the jackpot, which pays the running jackpot
  bool at_one_end;   // shown from reel 1 or ending at reel 5, chosen at random
  std::array<ReelRule, 5> from_reel1;
  std::array<ReelRule, 5> ending_reel5;  // same as from_reel1 where there is no end choice
  int16_t count;                         // how many draw numbers select it
  std::array<int16_t, 64> draws;         // the first `count` entries
};

const std::array<Outcome, kWinningOutcomes>& OutcomeTable();
const Outcome& OutcomeOf(OutcomeId id);

// The winning outcome a draw number selects, or null for a losing spin.
const Outcome* OutcomeOfDraw(int draw);

using ReelLine = std::array<int8_t, 5>;

// A random symbol that is neither exclusion: drawn again while it is one of them.
int8_t PickFiller(std::mt19937& rng, int8_t not_a, int8_t not_b);

// What the reels show for a winning outcome: the end choice (for the outcomes at one end) comes
// first, then reels 1 to 5 in order. `*from_reel1` tells which end was chosen.
ReelLine PickOutcomeReels(const Outcome& outcome, std::mt19937& rng, bool* from_reel1 = nullptr);

// A losing line: reel 1 no cherry, reel 2 unlike reel 1, reels 3-4 anything, reel 5 neither a
// cherry nor like reel 4; all five chosen before any is drawn.
ReelLine PickLosingReels(std::mt19937& rng);

// The change of cash a spin brings: the credit of a win, minus the bet for a loss. `jackpot` is
// the running jackpot including this spin's rise.
double SpinCashChange(const Outcome* outcome, double bet, double jackpot);
