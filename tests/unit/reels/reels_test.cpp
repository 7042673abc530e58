// The reel tiles: each symbol cell for cell as the tables give it, drawn over the slot machine on
// reel 5 without touching anything else, read alike by both terminals; the random choice with
// its exclusions; the blanking of a spin.
#include "game/reels.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "door/output.h"
#include "game/random.h"
#include "platform/cp437.h"
#include "screens/screen_art.h"
#include "screens/screens.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"
#include "tests/unit/screens/two_terminals.h"

namespace {

// A tile as the tables give it: characters, and per cell its colour on light grey
// (W white, K black, G green, R red, M magenta, B brown, Y yellow, D dark grey, . a blank).
struct Tile {
  int symbol;
  const char* rows[7];
  const char* colours[7];
};

constexpr const char* kTop = "┌──────────┐";
constexpr const char* kTopC = "WWWWWWWWWWWK";
constexpr const char* kBottom = "└──────────┘";
constexpr const char* kBottomC = "WKKKKKKKKKKK";
constexpr const char* kEmptyRow = "│          │";
constexpr const char* kEmptyC = "W..........K";

const Tile kTiles[] = {
    {kBlankTile, {kTop, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kBottom},
     {kTopC, kEmptyC, kEmptyC, kEmptyC, kEmptyC, kEmptyC, kBottomC}},
    {Cherry,
     {kTop, "│       ┬  │", "│  ▄▄┌┬─┘  │", "│ ████└▄▄  │", "│  ▀▀ ████ │", "│      ▀▀  │", kBottom},
     {kTopC, "W.......G..K", "W..RRGGGG..K", "W.RRRRGRR..K", "W..RR.RRRR.K", "W......RR..K", kBottomC}},
    {Lemon,
     {kTop, kEmptyRow, "│  ▄▄▄▄▄▄  │", "│ ████████ │", "│  ▀▀▀▀▀▀  │", kEmptyRow, kBottom},
     {kTopC, kEmptyC, "W..YYYYYY..K", "W.YYYYYYYY.K", "W..YYYYYY..K", kEmptyC, kBottomC}},
    {Plum,
     {kTop, "│    ┌─┘   │", "│  ▄████▄  │", "│ ████████ │", "│  ▀████▀  │", kEmptyRow, kBottom},
     {kTopC, "W....GGG...K", "W..MMMMMM..K", "W.MMMMMMMM.K", "W..MMMMMM..K", kEmptyC, kBottomC}},
    {Orange,
     {kTop, kEmptyRow, "│  ▄████▄  │", "│ ████████ │", "│  ▀████▀  │", kEmptyRow, kBottom},
     {kTopC, kEmptyC, "W..BBBBBB..K", "W.BBBBBBBB.K", "W..BBBBBB..K", kEmptyC, kBottomC}},
    {Bell,
     {kTop, kEmptyRow, "│   ▄██▄   │", "│  ██████  │", "│ ████████ │", "│    ▀     │", kBottom},
     {kTopC, kEmptyC, "W...YYYY...K", "W..YYYYYY..K", "W.YYYYYYYY.K", "W....D.....K", kBottomC}},
    {Bar,
     {kTop, kEmptyRow, "│ ████████ │", "│ ▄▄▄▄▄▄▄▄ │", "│ ▄▄▄▄▄▄▄▄ │", "│ ▀▀▀▀▀▀▀▀ │", kBottom},
     {kTopC, kEmptyC, "W.DDDDDDDD.K", "W.DDDDDDDD.K", "W.DDDDDDDD.K", "W.DDDDDDDD.K", kBottomC}},
};

int Fg(char c) {
  switch (c) {
    case 'W': return 15;
    case 'K': return 0;
    case 'G': return 2;
    case 'R': return 4;
    case 'M': return 5;
    case 'B': return 6;
    case 'Y': return 14;
    case 'D': return 8;
    default: return -1;
  }
}

std::string Sent(DoorHarness& h, const std::function<void()>& draw) {
  h.sim.ClearSent();
  draw();
  DoorPresent(TestDoor());
  return h.sim.SentToCaller();
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

// What the tile must show at (col, row) of the screen, the tile's top-left cell at (5 + 15*4, 6).
Canvas Expected(const Tile& t, int left) {
  Canvas c = ScreenCanvas(ScreenId::kSlotMachine);
  for (int k = 0; k < 7; ++k) {
    const std::string chars = Utf8ToCp437(t.rows[k]);
    EXPECT_EQ(chars.size(), 12u);
    for (int i = 0; i < 12; ++i) {
      const int fg = Fg(t.colours[k][i]);
      const uint8_t ch = static_cast<uint8_t>(chars[i]);
      c.Put(left + i, 6 + k, ch, Attr(fg < 0 ? 0 : fg, 7), fg < 0 ? kCareBlank : kCareAll);
    }
  }
  return c;
}

class EveryTile : public ::testing::TestWithParam<Tile> {};

TEST_P(EveryTile, OverTheMachineOnReelFiveOnlyItsOwnCellsChange) {
  const Tile& t = GetParam();
  DoorHarness h(2400);
  std::string bytes = Sent(h, [] { DrawSlotMachine(TestDoor()); });
  bytes += Sent(h, [&] { DrawSymbol(TestDoor(), t.symbol, ReelColumn(5), kReelRow); });
  TwoTerminals term;
  term.Feed(bytes);
  EXPECT_EQ(Join(ArtMismatches(Expected(t, 65), term)), "");
  EXPECT_EQ(Join(Disagreements(term)), "");
  EXPECT_EQ(term.ours.Attr(), Attr(0, 7));      // black on light grey afterwards
  EXPECT_EQ(TestDoor().local.Attr(), Attr(0, 7));
}

TEST_P(EveryTile, WholeWhateverWasUnderIt) {
  // Drawn over another tile and over rubbish, the tile is the same.
  const Tile& t = GetParam();
  DoorHarness h(2400);
  std::string bytes = Sent(h, [] { DrawSlotMachine(TestDoor()); });
  bytes += Sent(h, [&] {
    DoorWrite(TestDoor(), "\x1b[0;5;1;31;44m");
    DrawSymbol(TestDoor(), Bar, ReelColumn(2), kReelRow);
    DoorWrite(TestDoor(), "\x1b[0;5;1;32;41m");
    DrawSymbol(TestDoor(), t.symbol, ReelColumn(2), kReelRow);
  });
  TwoTerminals term;
  term.Feed(bytes);
  EXPECT_EQ(Join(ArtMismatches(Expected(t, 20), term)), "");
}

INSTANTIATE_TEST_SUITE_P(Reels, EveryTile, ::testing::ValuesIn(kTiles),
                         [](const auto& info) { return "tile" + std::to_string(info.param.symbol + 1); });

TEST(DrawRandomSymbol, ExclusionsOutsideTheSymbolsExcludeNothing) {
  DoorHarness h;
  SeedGameRandom(TestVisit().random, 1993);
  const struct {
    int a, b;
    std::set<int> can;
  } cases[] = {
      {10, 10, {0, 1, 2, 3, 4, 5}},
      {Cherry, Lemon, {Plum, Orange, Bell, Bar}},
      {Bar, 10, {0, 1, 2, 3, 4}},
      {-1, 6, {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
      const int s = DrawRandomSymbol(TestVisit(), 1 + i % 5, c.a, c.b);
      EXPECT_TRUE(c.can.count(s)) << s;
      seen.insert(s);
    }
    EXPECT_EQ(seen, c.can);
  }
}

TEST(DrawRandomSymbol, DrawsTheSymbolItChoseOnItsReel) {
  DoorHarness h(2400);
  SeedGameRandom(TestVisit().random, 7);
  std::string bytes = Sent(h, [] { DrawSlotMachine(TestDoor()); });
  int chosen = -2;
  bytes += Sent(h, [&] { chosen = DrawRandomSymbol(TestVisit(), 3, 10, 10); });
  TwoTerminals term;
  term.Feed(bytes);
  bool found = false;
  for (const Tile& t : kTiles) {
    if (t.symbol != chosen) continue;
    found = true;
    EXPECT_EQ(Join(ArtMismatches(Expected(t, 35), term)), "");
  }
  EXPECT_TRUE(found) << chosen;
}

TEST(BlankReels, LeftToRightThreeHundredMillisecondsEach) {
  DoorHarness h(2400);
  std::string bytes = Sent(h, [] { DrawSlotMachine(TestDoor()); });
  bytes += Sent(h, [] {
    for (int reel = 1; reel <= 5; ++reel) DrawSymbol(TestDoor(), Cherry + reel % 6, ReelColumn(reel), kReelRow);
  });
  const int64_t before = h.sim.VirtualMs();
  const std::string blanking = Sent(h, [] { BlankReels(TestDoor()); });
  EXPECT_EQ(h.sim.VirtualMs() - before, 1500);
  // During the k-th pause the caller sees reels 1 to k blank and the others as they were.
  const std::vector<size_t> marks = h.sim.SentAtDelays();
  ASSERT_EQ(marks.size(), 5u);
  for (int shown = 1; shown <= 5; ++shown) {
    SCOPED_TRACE("pause " + std::to_string(shown));
    TwoTerminals term;
    term.Feed(bytes + blanking.substr(0, marks[static_cast<size_t>(shown - 1)]));
    Canvas want = ScreenCanvas(ScreenId::kSlotMachine);
    for (int reel = 1; reel <= 5; ++reel) {
      const int symbol = reel <= shown ? kBlankTile : Cherry + reel % 6;
      const Tile* tile = &kTiles[0];
      for (const Tile& t : kTiles)
        if (t.symbol == symbol) tile = &t;
      const Canvas one = Expected(*tile, ReelColumn(reel));
      for (int row = 6; row <= 12; ++row)
        for (int col = ReelColumn(reel); col < ReelColumn(reel) + 12; ++col) {
          const ArtCell& a = one.At(col, row);
          want.Put(col, row, a.ch, a.attr, a.care);
        }
    }
    EXPECT_EQ(Join(ArtMismatches(want, term)), "");
  }
}

}  // namespace
