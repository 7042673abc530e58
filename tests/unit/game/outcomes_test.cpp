// The odds table against the published lists, the lines each outcome shows, and the statistics of a
// million seeded spins.
#include "game/outcomes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The published odds, as printed: name, symbol, run, multiple, draw numbers.
struct Published {
  const char* name;
  int8_t symbol;
  int run;
  int multiple;  // 0: the running jackpot
  const char* draws;
};

const Published kPublished[] = {
    {"Jackpot", Bar, 5, 0, "1000"},
    {"Five cherries", Cherry, 5, 100, "100, 200, 300, 400"},
    {"Four cherries", Cherry, 4, 40, "30, 130, 230, 320, 330, 420, 430, 520, 620, 720, 820, 920"},
    {"Three cherries", Cherry, 3, 10,
     "19, 89, 94, 119, 189, 194, 219, 289, 294, 308, 319, 389, 394, 408, 419, 489, 494, 508, 589, "
     "594, 608, 689, 694, 708, 789, 794, 808, 889, 894, 908, 989, 994"},
    {"Two cherries", Cherry, 2, 5,
     "3, 22, 34, 49, 103, 122, 149, 203, 222, 249, 303, 322, 349, 403, 422, 449, 503, 519, 522, "
     "549, 603, 619, 622, 649, 703, 719, 722, 749, 803, 819, 822, 849, 903, 919, 922, 949"},
    {"One cherry", Cherry, 1, 2,
     "9, 13, 21, 26, 33, 98, 109, 113, 121, 126, 133, 198, 209, 213, 221, 226, 233, 298, 309, 313, "
     "321, 326, 333, 398, 409, 413, 421, 426, 433, 498, 509, 513, 521, 526, 533, 543, 598, 609, "
     "613, 621, 626, 633, 643, 698, 709, 713, 721, 726, 733, 743, 798, 809, 813, 821, 826, 833, "
     "843, 898, 909, 913, 921, 926, 943, 998"},
    {"Five lemons", Lemon, 5, 50, "10, 110, 210, 500, 600, 700, 800, 900"},
    {"Four lemons", Lemon, 4, 20,
     "25, 99, 125, 199, 225, 299, 325, 399, 425, 499, 525, 590, 599, 625, 690, 699, 725, 790, 799, "
     "825, 890, 899, 925, 990"},
    {"Three lemons", Lemon, 3, 5,
     "44, 51, 65, 83, 134, 144, 165, 183, 234, 244, 265, 283, 334, 344, 365, 383, 434, 444, 465, "
     "483, 534, 544, 565, 583, 634, 644, 665, 683, 734, 744, 765, 783, 834, 844, 865, 883, 934, "
     "944, 965, 983"},
    {"Two lemons", Lemon, 2, 2,
     "43, 66, 71, 88, 143, 151, 166, 171, 188, 243, 251, 266, 271, 288, 343, 351, 366, 371, 388, "
     "443, 451, 466, 471, 488, 551, 566, 571, 588, 651, 666, 671, 688, 751, 766, 771, 788, 851, "
     "866, 871, 888, 951, 966, 971, 988"},
    {"Five oranges", Orange, 5, 20,
     "12, 42, 75, 112, 142, 175, 212, 242, 275, 312, 375, 412, 475, 512, 575, 612, 675, 712, 775, "
     "812, 875, 912, 975, 999"},
    {"Four oranges", Orange, 4, 15,
     "1, 16, 23, 101, 123, 201, 223, 301, 323, 342, 401, 423, 442, 501, 523, 542, 601, 623, 642, "
     "701, 723, 742, 801, 823, 842, 901, 923, 942"},
    {"Three oranges", Orange, 3, 10,
     "8, 59, 64, 108, 116, 159, 164, 208, 216, 259, 264, 316, 359, 364, 416, 459, 464, 516, 559, "
     "564, 616, 659, 664, 716, 759, 764, 816, 859, 864, 916, 959, 964"},
    {"Five plums", Plum, 5, 25,
     "60, 70, 150, 160, 250, 260, 350, 360, 450, 460, 550, 560, 650, 660, 750, 760, 850, 860, 950, "
     "960"},
    {"Four plums", Plum, 4, 20,
     "80, 90, 170, 180, 190, 270, 280, 290, 370, 380, 390, 470, 480, 490, 570, 580, 670, 680, 770, "
     "780, 870, 880, 970, 980"},
    {"Five bells", Bell, 5, 35,
     "40, 50, 140, 240, 340, 440, 530, 540, 630, 640, 730, 740, 830, 840, 930, 940"},
};

// The published display rules for the outcomes at one end, reel by reel: a letter is that symbol,
// "*" any symbol, "-XY" a symbol that is neither X nor Y.
struct PublishedLine {
  const char* name;
  const char* from_reel1;
  const char* ending_reel5;
};

const PublishedLine kPublishedLines[] = {
    {"Four cherries", "C C C C -CL", "-CL C C C C"},
    {"Three cherries", "C C C -C -CL", "-CL -C C C C"},
    {"Two cherries", "C C -C * -CL", "-CL * -C C C"},
    {"One cherry", "C -C * * -CL", "-CL * * -C C"},
    {"Four lemons", "L L L L -CL", "-CL L L L L"},
    {"Three lemons", "L L L -L -CL", "-CL -L L L L"},
    {"Two lemons", "L L -L -L -CL", "-CL -L -L L L"},
    {"Four oranges", "O O O O -CO", "-CO O O O O"},
    {"Three oranges", "O O O -O -CL", "-CL -O O O O"},
    {"Four plums", "P P P P -CP", "-CP P P P P"},
};

int8_t SymbolOfLetter(char c) {
  switch (c) {
    case 'C': return Cherry;
    case 'L': return Lemon;
    case 'P': return Plum;
    case 'O': return Orange;
    case 'B': return Bell;
    case 'R': return Bar;
  }
  ADD_FAILURE() << "bad letter " << c;
  return -1;
}

// The set of symbols a published reel rule allows.
std::set<int8_t> Allowed(const std::string& rule) {
  std::set<int8_t> out;
  if (rule == "*") {
    for (int8_t s = 0; s < kSymbolCount; ++s) out.insert(s);
  } else if (rule[0] == '-') {
    for (int8_t s = 0; s < kSymbolCount; ++s) out.insert(s);
    for (size_t i = 1; i < rule.size(); ++i) out.erase(SymbolOfLetter(rule[i]));
  } else {
    out.insert(SymbolOfLetter(rule[0]));
  }
  return out;
}

std::vector<std::set<int8_t>> ParseLine(const char* text) {
  std::istringstream in(text);
  std::vector<std::set<int8_t>> reels;
  std::string rule;
  while (in >> rule) reels.push_back(Allowed(rule));
  return reels;
}

std::vector<int> ParseDraws(const char* text) {
  std::vector<int> out;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::stoi(item));
  return out;
}

std::map<int, const Published*> PublishedByDraw() {
  std::map<int, const Published*> by_draw;
  for (const Published& p : kPublished)
    for (int d : ParseDraws(p.draws)) by_draw[d] = &p;
  return by_draw;
}

const PublishedLine* PublishedLineOf(const std::string& name) {
  for (const PublishedLine& l : kPublishedLines)
    if (name == l.name) return &l;
  return nullptr;
}

int LeadingRun(const ReelLine& line) {
  int n = 1;
  while (n < 5 && line[n] == line[0]) ++n;
  return n;
}
int TrailingRun(const ReelLine& line) {
  int n = 1;
  while (n < 5 && line[4 - n] == line[4]) ++n;
  return n;
}

// Upper tail bound for a chi-square statistic with `df` degrees of freedom, far beyond any value a
// fair source gives (Wilson-Hilferty, about 7 standard deviations).
double ChiSquareBound(int df) {
  const double k = df;
  const double z = 7.0;
  const double t = 1.0 - 2.0 / (9.0 * k) + z * std::sqrt(2.0 / (9.0 * k));
  return k * t * t * t;
}

double ChiSquare(const std::vector<int64_t>& counts) {
  int64_t total = 0;
  for (int64_t c : counts) total += c;
  const double expected = static_cast<double>(total) / counts.size();
  double chi = 0;
  for (int64_t c : counts) chi += (c - expected) * (c - expected) / expected;
  return chi;
}

TEST(OutcomeTable, EveryDrawNumberGivesThePublishedOutcome) {
  const auto by_draw = PublishedByDraw();
  int winners = 0;
  for (int draw = 1; draw <= 1000; ++draw) {
    const Outcome* got = OutcomeOfDraw(draw);
    auto it = by_draw.find(draw);
    if (it == by_draw.end()) {
      EXPECT_EQ(got, nullptr) << "draw " << draw << " should lose, gives " << got->name;
      continue;
    }
    ++winners;
    ASSERT_NE(got, nullptr) << "draw " << draw << " should give " << it->second->name;
    EXPECT_STREQ(got->name, it->second->name) << "draw " << draw;
    EXPECT_EQ(got->symbol, it->second->symbol) << got->name;
    EXPECT_EQ(got->run, it->second->run) << got->name;
    EXPECT_EQ(got->multiple, it->second->multiple) << got->name;
  }
  EXPECT_EQ(winners, 409);
  EXPECT_EQ(OutcomeOfDraw(0), nullptr);
  EXPECT_EQ(OutcomeOfDraw(1001), nullptr);
}

TEST(OutcomeTable, CountsAndExpectedReturn) {
  const auto& table = OutcomeTable();
  int total = 0;
  double credited = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].count, static_cast<int>(ParseDraws(kPublished[i].draws).size())) << table[i].name;
    total += table[i].count;
    credited += table[i].multiple * table[i].count;
  }
  EXPECT_EQ(total, 409);
  // 5,436 bets credited over the 409 winners, 591 bets taken by the losers: +4.845 per spin.
  EXPECT_DOUBLE_EQ((credited - (1000 - total)) / 1000.0, 4.845);
}

TEST(OutcomeTable, PaymentsOfTheExamples) {
  EXPECT_DOUBLE_EQ(SpinCashChange(OutcomeOfDraw(100), 1000000, 50000), 100000000);  // five cherries
  EXPECT_DOUBLE_EQ(SpinCashChange(OutcomeOfDraw(2), 250, 50000), -250);             // losing
  EXPECT_DOUBLE_EQ(SpinCashChange(OutcomeOfDraw(1000), 250, 100000), 100000);      // jackpot
  // Past 2^31 dollars nothing is lost: a million bet on five cherries onto three billion.
  const double cash = 3000000000.0 + SpinCashChange(OutcomeOfDraw(400), 1000000, 0);
  EXPECT_EQ(static_cast<int64_t>(cash), 3100000000LL);
}

// For every draw number and many generator states, the line shown obeys the published display
// rules: the paying run sits exactly at one end, a losing line neither starts nor ends with a cherry
// or a pair.
TEST(OutcomeTable, EveryDrawShowsALineThatObeysTheDisplayRules) {
  for (int draw = 1; draw <= 1000; ++draw) {
    const Outcome* outcome = OutcomeOfDraw(draw);
    for (uint32_t seed = 1; seed <= 24; ++seed) {
      std::mt19937 rng(seed * 7919 + draw);
      if (outcome == nullptr) {
        const ReelLine line = PickLosingReels(rng);
        EXPECT_NE(line[0], Cherry) << "draw " << draw;
        EXPECT_NE(line[0], line[1]) << "draw " << draw;
        EXPECT_NE(line[4], Cherry) << "draw " << draw;
        EXPECT_NE(line[4], line[3]) << "draw " << draw;
        continue;
      }
      bool left = false;
      const ReelLine line = PickOutcomeReels(*outcome, rng, &left);
      if (outcome->run == 5) {
        for (int8_t s : line) EXPECT_EQ(s, outcome->symbol) << outcome->name;
        continue;
      }
      // The paying run, exactly as long as the outcome says, at the chosen end; the other end
      // shows no cherry.
      const int8_t end = left ? line[0] : line[4];
      const int run = left ? LeadingRun(line) : TrailingRun(line);
      EXPECT_EQ(end, outcome->symbol) << outcome->name;
      EXPECT_EQ(run, outcome->run) << outcome->name << " from reel 1: " << left;
      EXPECT_NE(left ? line[4] : line[0], Cherry) << outcome->name;

      const PublishedLine* published = PublishedLineOf(outcome->name);
      ASSERT_NE(published, nullptr) << outcome->name;
      const auto rules = ParseLine(left ? published->from_reel1 : published->ending_reel5);
      ASSERT_EQ(rules.size(), 5u);
      for (int r = 0; r < 5; ++r)
        EXPECT_TRUE(rules[r].count(line[r])) << outcome->name << " reel " << r + 1 << " shows "
                                             << int(line[r]) << " from reel 1: " << left;
    }
  }
}

TEST(Fillers, ExclusionsAndTheValueThatExcludesNothing) {
  std::mt19937 rng(42);
  std::set<int8_t> free_choice, no_cherry_lemon;
  for (int i = 0; i < 2000; ++i) {
    free_choice.insert(PickFiller(rng, kNoSymbol, kNoSymbol));
    no_cherry_lemon.insert(PickFiller(rng, Cherry, Lemon));
  }
  EXPECT_EQ(free_choice, (std::set<int8_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(no_cherry_lemon, (std::set<int8_t>{Plum, Orange, Bell, Bar}));
}

// A million spins from a fixed seed, as SpinDraw makes them: the draw, the end choice and every
// filler are uniform over what they may show, and cash moves by +4.845 x bet plus the jackpot's
// share.
TEST(OutcomeStatistics, AMillionSeededSpins) {
  constexpr int kSpins = 1000000;
  constexpr double kBet = 1;
  constexpr double kJackpot = 100;  // kept small so the jackpot's share is measured tightly too
  std::mt19937 rng(20260601);

  std::vector<int64_t> draws(1000, 0);
  std::map<int, std::vector<int64_t>> ends;  // outcome -> {ending at reel 5, from reel 1}
  // (outcome or -1 for losing, from reel 1, reel) -> counts per symbol
  std::map<std::tuple<int, bool, int>, std::vector<int64_t>> fillers;
  double sum = 0, sum_sq = 0;

  for (int i = 0; i < kSpins; ++i) {
    const int draw = RandomBelow(rng, 1000) + 1;
    ++draws[draw - 1];
    const Outcome* outcome = OutcomeOfDraw(draw);
    const double change = SpinCashChange(outcome, kBet, kJackpot);
    sum += change;
    sum_sq += change * change;
    if (outcome == nullptr) {
      const ReelLine line = PickLosingReels(rng);
      for (int r : {2, 3}) {  // the two free reels
        auto& c = fillers[{-1, true, r}];
        c.resize(6);
        ++c[line[r]];
      }
      continue;
    }
    bool left = true;
    const ReelLine line = PickOutcomeReels(*outcome, rng, &left);
    if (!outcome->at_one_end) continue;
    auto& e = ends[static_cast<int>(outcome->id)];
    e.resize(2);
    ++e[left ? 1 : 0];
    const auto& rules = left ? outcome->from_reel1 : outcome->ending_reel5;
    for (int r = 0; r < 5; ++r) {
      if (!rules[r].IsFiller()) continue;
      auto& c = fillers[{static_cast<int>(outcome->id), left, r}];
      c.resize(6);
      ++c[line[r]];
    }
  }

  const double chi_draw = ChiSquare(draws);
  EXPECT_LT(chi_draw, ChiSquareBound(999)) << "draw numbers not uniform";
  EXPECT_GT(chi_draw, 700) << "draw numbers too even to be random";

  for (const auto& [id, counts] : ends)
    EXPECT_LT(ChiSquare(counts), ChiSquareBound(1)) << OutcomeOf(static_cast<OutcomeId>(id)).name;

  for (const auto& [key, counts] : fillers) {
    std::vector<int64_t> seen;
    for (int64_t c : counts)
      if (c > 0) seen.push_back(c);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(ChiSquare(seen), ChiSquareBound(static_cast<int>(seen.size()) - 1))
        << "filler of outcome " << std::get<0>(key) << " reel " << std::get<2>(key) + 1;
  }

  const double mean = sum / kSpins;
  const double sd = std::sqrt(sum_sq / kSpins - mean * mean);
  const double expected = 4.845 * kBet + kJackpot / 1000.0;
  EXPECT_NEAR(mean, expected, 6 * sd / std::sqrt(static_cast<double>(kSpins)));
}

}  // namespace
