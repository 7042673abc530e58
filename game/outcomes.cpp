#include "game/outcomes.h"

#include <initializer_list>

namespace {

constexpr ReelRule F(int8_t s) { return ReelRule{s, kNoSymbol, kNoSymbol}; }
constexpr ReelRule Any() { return ReelRule{}; }
constexpr ReelRule Not(int8_t a, int8_t b = kNoSymbol) { return ReelRule{-1, a, b}; }

constexpr std::array<ReelRule, 5> Five(int8_t s) { return {F(s), F(s), F(s), F(s), F(s)}; }

constexpr std::array<int16_t, 64> Draws(std::initializer_list<int16_t> list) {
  std::array<int16_t, 64> out{};
  size_t i = 0;
  for (int16_t d : list) out[i++] = d;
  return out;
}

constexpr int8_t C = Cherry, L = Lemon, P = Plum, O = Orange, B = Bell, R = Bar;

// clang-format off
constexpr std::array<Outcome, kWinningOutcomes> kTable{{
  {OutcomeId::kJackpot, "Jackpot", R, 5, 0, false, Five(R), Five(R), 1, Draws({1000})},
  {OutcomeId::kFiveCherries, "Five cherries", C, 5, 100, false, Five(C), Five(C), 4,
   Draws({100, 200, 300, 400})},
  {OutcomeId::kFourCherries, "Four cherries", C, 4, 40, true,
   {F(C), F(C), F(C), F(C), Not(C, L)}, {Not(C, L), F(C), F(C), F(C), F(C)}, 12,
   Draws({30, 130, 230, 320, 330, 420, 430, 520, 620, 720, 820, 920})},
  {OutcomeId::kThreeCherries, "Three cherries", C, 3, 10, true,
   {F(C), F(C), F(C), Not(C), Not(C, L)}, {Not(C, L), Not(C), F(C), F(C), F(C)}, 32,
   Draws({19, 89, 94, 119, 189, 194, 219, 289, 294, 308, 319, 389, 394, 408, 419, 489, 494, 508,
          589, 594, 608, 689, 694, 708, 789, 794, 808, 889, 894, 908, 989, 994})},
  {OutcomeId::kTwoCherries, "Two cherries", C, 2, 5, true,
   {F(C), F(C), Not(C), Any(), Not(C, L)}, {Not(C, L), Any(), Not(C), F(C), F(C)}, 36,
   Draws({3, 22, 34, 49, 103, 122, 149, 203, 222, 249, 303, 322, 349, 403, 422, 449, 503, 519,
          522, 549, 603, 619, 622, 649, 703, 719, 722, 749, 803, 819, 822, 849, 903, 919, 922,
          949})},
  {OutcomeId::kOneCherry, "One cherry", C, 1, 2, true,
   {F(C), Not(C), Any(), Any(), Not(C, L)}, {Not(C, L), Any(), Any(), Not(C), F(C)}, 64,
   Draws({9, 13, 21, 26, 33, 98, 109, 113, 121, 126, 133, 198, 209, 213, 221, 226, 233, 298,
          309, 313, 321, 326, 333, 398, 409, 413, 421, 426, 433, 498, 509, 513, 521, 526, 533,
          543, 598, 609, 613, 621, 626, 633, 643, 698, 709, 713, 721, 726, 733, 743, 798, 809,
          813, 821, 826, 833, 843, 898, 909, 913, 921, 926, 943, 998})},
  {OutcomeId::kFiveLemons, "Five lemons", L, 5, 50, false, Five(L), Five(L), 8,
   Draws({10, 110, 210, 500, 600, 700, 800, 900})},
  {OutcomeId::kFourLemons, "Four lemons", L, 4, 20, true,
   {F(L), F(L), F(L), F(L), Not(C, L)}, {Not(C, L), F(L), F(L), F(L), F(L)}, 24,
   Draws({25, 99, 125, 199, 225, 299, 325, 399, 425, 499, 525, 590, 599, 625, 690, 699, 725,
          790, 799, 825, 890, 899, 925, 990})},
  {OutcomeId::kThreeLemons, "Three lemons", L, 3, 5, true,
   {F(L), F(L), F(L), Not(L), Not(C, L)}, {Not(C, L), Not(L), F(L), F(L), F(L)}, 40,
   Draws({44, 51, 65, 83, 134, 144, 165, 183, 234, 244, 265, 283, 334, 344, 365, 383, 434, 444,
          465, 483, 534, 544, 565, 583, 634, 644, 665, 683, 734, 744, 765, 783, 834, 844, 865,
          883, 934, 944, 965, 983})},
  {OutcomeId::kTwoLemons, "Two lemons", L, 2, 2, true,
   {F(L), F(L), Not(L), Not(L), Not(C, L)}, {Not(C, L), Not(L), Not(L), F(L), F(L)}, 44,
   Draws({43, 66, 71, 88, 143, 151, 166, 171, 188, 243, 251, 266, 271, 288, 343, 351, 366, 371,
          388, 443, 451, 466, 471, 488, 551, 566, 571, 588, 651, 666, 671, 688, 751, 766, 771,
          788, 851, 866, 871, 888, 951, 966, 971, 988})},
  {OutcomeId::kFiveOranges, "Five oranges", O, 5, 20, false, Five(O), Five(O), 24,
   Draws({12, 42, 75, 112, 142, 175, 212, 242, 275, 312, 375, 412, 475, 512, 575, 612, 675, 712,
          775, 812, 875, 912, 975, 999})},
  {OutcomeId::kFourOranges, "Four oranges", O, 4, 15, true,
   {F(O), F(O), F(O), F(O), Not(C, O)}, {Not(C, O), F(O), F(O), F(O), F(O)}, 28,
   Draws({1, 16, 23, 101, 123, 201, 223, 301, 323, 342, 401, 423, 442, 501, 523, 542, 601, 623,
          642, 701, 723, 742, 801, 823, 842, 901, 923, 942})},
  {OutcomeId::kThreeOranges, "Three oranges", O, 3, 10, true,
   {F(O), F(O), F(O), Not(O), Not(C, L)}, {Not(C, L), Not(O), F(O), F(O), F(O)}, 32,
   Draws({8, 59, 64, 108, 116, 159, 164, 208, 216, 259, 264, 316, 359, 364, 416, 459, 464, 516,
          559, 564, 616, 659, 664, 716, 759, 764, 816, 859, 864, 916, 959, 964})},
  {OutcomeId::kFivePlums, "Five plums", P, 5, 25, false, Five(P), Five(P), 20,
   Draws({60, 70, 150, 160, 250, 260, 350, 360, 450, 460, 550, 560, 650, 660, 750, 760, 850, 860,
          950, 960})},
  {OutcomeId::kFourPlums, "Four plums", P, 4, 20, true,
   {F(P), F(P), F(P), F(P), Not(C, P)}, {Not(C, P), F(P), F(P), F(P), F(P)}, 24,
   Draws({80, 90, 170, 180, 190, 270, 280, 290, 370, 380, 390, 470, 480, 490, 570, 580, 670, 680,
          770, 780, 870, 880, 970, 980})},
  {OutcomeId::kFiveBells, "Five bells", B, 5, 35, false, Five(B), Five(B), 16,
   Draws({40, 50, 140, 240, 340, 440, 530, 540, 630, 640, 730, 740, 830, 840, 930, 940})},
}};
// clang-format on

// Draw number -> table index + 1 (0: losing). Built once from the table, so the table stays the
// only place that says which number wins what.
constexpr std::array<int8_t, kDrawNumbers + 1> BuildLookup() {
  std::array<int8_t, kDrawNumbers + 1> lookup{};
  for (size_t i = 0; i < kTable.size(); ++i)
    for (int k = 0; k < kTable[i].count; ++k) lookup[kTable[i].draws[k]] = static_cast<int8_t>(i + 1);
  return lookup;
}
constexpr auto kLookup = BuildLookup();

constexpr bool TableIsConsistent() {
  std::array<int, kDrawNumbers + 1> seen{};
  for (size_t i = 0; i < kTable.size(); ++i) {
    if (kTable[i].id != static_cast<OutcomeId>(i)) return false;
    for (int k = 0; k < kTable[i].count; ++k) {
      const int d = kTable[i].draws[k];
      if (d < 1 || d > kDrawNumbers || seen[d]++) return false;  // disjoint, in range
    }
  }
  return true;
}
static_assert(TableIsConsistent(), "every draw number selects at most one outcome");

}  // namespace

const std::array<Outcome, kWinningOutcomes>& OutcomeTable() { return kTable; }

const Outcome& OutcomeOf(OutcomeId id) { return kTable[static_cast<size_t>(id)]; }

const Outcome* OutcomeOfDraw(int draw) {
  if (draw < 1 || draw > kDrawNumbers || kLookup[draw] == 0) return nullptr;
  return &kTable[kLookup[draw] - 1];
}

int8_t PickFiller(std::mt19937& rng, int8_t not_a, int8_t not_b) {
  int8_t s;
  do {
    s = static_cast<int8_t>(RandomBelow(rng, kSymbolCount));
  } while (s == not_a || s == not_b);
  return s;
}

ReelLine PickOutcomeReels(const Outcome& outcome, std::mt19937& rng, bool* from_reel1) {
  bool left = true;
  if (outcome.at_one_end) left = RandomBelow(rng, 2) == 1;
  if (from_reel1) *from_reel1 = left;
  const auto& rules = left ? outcome.from_reel1 : outcome.ending_reel5;
  ReelLine line{};
  for (size_t i = 0; i < rules.size(); ++i)
    line[i] = rules[i].IsFiller() ? PickFiller(rng, rules[i].not_a, rules[i].not_b) : rules[i].fixed;
  return line;
}

ReelLine PickLosingReels(std::mt19937& rng) {
  ReelLine line{};
  do line[0] = static_cast<int8_t>(RandomBelow(rng, kSymbolCount));
  while (line[0] == Cherry);
  do line[1] = static_cast<int8_t>(RandomBelow(rng, kSymbolCount));
  while (line[1] == line[0]);
  line[2] = static_cast<int8_t>(RandomBelow(rng, kSymbolCount));
  line[3] = static_cast<int8_t>(RandomBelow(rng, kSymbolCount));
  do line[4] = static_cast<int8_t>(RandomBelow(rng, kSymbolCount));
  while (line[4] == Cherry || line[4] == line[3]);
  return line;
}

double SpinCashChange(const Outcome* outcome, double bet, double jackpot) {
  if (outcome == nullptr) return -bet;
  if (outcome->id == OutcomeId::kJackpot) return jackpot;
  return outcome->multiple * bet;
}
