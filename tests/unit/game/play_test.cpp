// The machine's pieces on the simulated door: status bar, messages and bells, spins with forced
// draws, the light shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/ending.h"
#include "door/output.h"
#include "game/club.h"
#include "game/outcomes.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/reels.h"
#include "game/run_game.h"
#include "game/slot_machine.h"
#include "game/spin.h"
#include "game/win_lights.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/player_file.h"
#include "screens/screens.h"
#include "tests/support/door_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

namespace {

int CountOf(const std::string& s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }

std::string ScreenText(int col, int row, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) s += static_cast<char>(TestDoor().local.At(col + i, row).ch);
  return s;
}

uint8_t AttrAt(int col, int row) { return TestDoor().local.At(col, row).attr; }

// Which symbol a reel shows, told by the middle row of its tile (row 9): the first cells of the
// figure differ in character or colour for every symbol.
int SymbolOnReel(int reel) {
  const int col = ReelColumn(reel);
  const Cell a = TestDoor().local.At(col + 2, kReelRow + 3);
  const Cell b = TestDoor().local.At(col + 3, kReelRow + 3);
  if (a.ch == 0xDC && (a.attr & 0x0F) == 8) return Bar;
  if (a.ch == ' ' && b.ch == 0xDB && (b.attr & 0x0F) == 14) return Bell;
  if (a.ch != 0xDB) return -1;
  switch (a.attr & 0x0F) {
    case 4: return Cherry;
    case 14: return Lemon;
    case 5: return Plum;
    case 6: return Orange;
  }
  return -1;
}

class PlayTest : public ::testing::Test {
 protected:
  TempDir dir;
  DoorHarness door{2400};

  void SetUp() override {
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(dir.path());  // every spin stores its result
    TestVisit().play = PlayState{};
    TestVisit().random = GameRandom{};
    SeedGameRandom(TestVisit().random, 1234);
    TestVisit().records.Player.Name = "Ada Lovelace";
    TestVisit().records.Player.Cash = 1000;
    TestVisit().records.Player.MinutesLeft = 30;
    TestDoor().caller.TimeAllowed = 30;
  }

  // Runs a piece of the game; a wait that ends the door (nobody typed) unwinds to here. The exit
  // handler is left out so the next piece finds the door as it was.
  bool Play(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProgramEnd&) {
      return false;
    }
    return true;
  }
};

TEST_F(PlayTest, StatusBarPlacesTimeLeftSoItEndsInColumn78) {
  struct Case {
    int minutes;
    int col;
  } const cases[] = {{9, 66}, {10, 65}, {1, 66}, {30, 65}};
  for (const Case& c : cases) {
    TestDoor().caller.TimeAllowed = static_cast<int16_t>(c.minutes);
    TestVisit().play.RunningJackpot = 1234567;
    DrawStatusBar(TestVisit());
    const std::string text = "Time Left = " + std::to_string(c.minutes);
    EXPECT_EQ(ScreenText(c.col, 23, static_cast<int>(text.size())), text) << c.minutes;
    EXPECT_EQ(c.col + static_cast<int>(text.size()) - 1, 78);
    EXPECT_EQ(AttrAt(c.col, 23), 0x20) << "black on green";
    EXPECT_EQ(ScreenText(31, 23, 19), "JackPOT = 1,234,567");
    EXPECT_EQ(AttrAt(31, 23), 0x24) << "red on green";
    EXPECT_EQ(ScreenText(3, 23, 12), "Ada Lovelace");
    EXPECT_EQ(AttrAt(2, 23), 0x2F);
    EXPECT_EQ(AttrAt(79, 23), 0x2F) << "the bar runs to column 79";
  }
}

TEST_F(PlayTest, MessagesRingThreeBellsEachSideOnlyWhileBellsAreOn) {
  for (int bells_on : {1, 0, 2}) {
    TestVisit().records.State.BellsOn = static_cast<int16_t>(bells_on);
    SetBellsFlag(TestVisit().records);
    door.sim.ClearSent();
    const int64_t before = door.sim.VirtualMs();
    ShowMachineMessage(TestVisit(), "BET FIRST !", 18);
    const std::string sent = door.sim.SentToCaller();
    EXPECT_EQ(door.sim.VirtualMs() - before, 2500);
    if (bells_on == 1) {
      // Three bells, then the text (the cursor may be placed first), then three more.
      const size_t bells = sent.find("\a\a\a");
      const size_t text = sent.find("BET FIRST !");
      ASSERT_NE(bells, std::string::npos);
      ASSERT_NE(text, std::string::npos);
      EXPECT_LT(bells, text);
      EXPECT_EQ(sent.find('\a', bells + 3), text + 11);
      EXPECT_EQ(sent.substr(text + 11, 3), "\a\a\a");
      EXPECT_EQ(CountOf(sent, '\a'), 6);
    } else {
      EXPECT_EQ(CountOf(sent, '\a'), 0) << "BellsOn " << bells_on;
      EXPECT_NE(sent.find("BET FIRST !"), std::string::npos);
    }
    // Blanked again afterwards.
    EXPECT_EQ(ScreenText(46, 17, 18), std::string(18, ' '));
  }
}

TEST_F(PlayTest, ForcedDrawsPayTheTable) {
  struct Case {
    int draw;
    double bet;
    double cash_after;
    bool won;
  } const cases[] = {
      {100, 10, 1000 + 100 * 10, true},   // five cherries: the bet is not taken
      {2, 10, 990, false},                // in no set: the bet is taken
      {30, 5, 1000 + 40 * 5, true},       // four cherries
      {999, 1, 1020, true},               // five oranges
      {940, 1000, 1000 + 35 * 1000, true} // five bells
  };
  for (const Case& c : cases) {
    TestVisit().records.Player.Cash = 1000;
    TestVisit().play.CurrentBet = c.bet;
    TestVisit().play.SpinWon = false;
    Play([&] { ApplyDraw(TestVisit(), c.draw); });
    EXPECT_DOUBLE_EQ(TestVisit().records.Player.Cash, c.cash_after) << "draw " << c.draw;
    EXPECT_EQ(TestVisit().play.SpinWon, c.won) << "draw " << c.draw;
    // What is on the reels is the line the spin chose.
    for (int reel = 1; reel <= 5; ++reel)
      EXPECT_EQ(SymbolOnReel(reel), TestVisit().play.LastLine[reel - 1]) << "draw " << c.draw << " reel " << reel;
  }
}

TEST_F(PlayTest, EverySpinRaisesTheJackpotAndTakesThreeSecondsOfReels) {
  TestVisit().records.Player.Cash = 1000000;
  TestVisit().play.CurrentBet = 1;
  TestVisit().play.RunningJackpot = 50000;
  for (int i = 1; i <= 20; ++i) {
    const int64_t before = door.sim.VirtualMs();
    Play([] { SpinDraw(TestVisit()); });
    if (TestVisit().play.LastDraw == 1000) GTEST_SKIP() << "seed drew the jackpot";
    EXPECT_DOUBLE_EQ(TestVisit().play.RunningJackpot, 50000.0 + 50000.0 * i);
    EXPECT_EQ(door.sim.VirtualMs() - before, 3000);
  }
}

TEST_F(PlayTest, JackpotPaysWhatStatsDatHoldsAndStoresItBeforeTheScreen) {
  TestVisit().records.Player.Cash = 500;
  TestVisit().play.CurrentBet = 100;
  ChangeGameState(TestVisit().records, [](GameState& s) {
    s.Jackpot = 100000;  // 50,000 before the spin plus this spin's rise
    return true;
  });
  TestVisit().records.State.Jackpot = TestVisit().play.RunningJackpot = 70000;  // what this node last saw: not paid
  // Nobody presses a key at the jackpot screen: the door ends there, with the jackpot already paid.
  Play([] { ApplyDraw(TestVisit(), 1000); });
  EXPECT_DOUBLE_EQ(TestVisit().records.Player.Cash, 100500);
  EXPECT_DOUBLE_EQ(TestVisit().play.RunningJackpot, 50000);
  EXPECT_TRUE(TestVisit().play.SpinWon);
  EXPECT_EQ(TestVisit().play.LightsAllowed, 0);
  TestVisit().records = GameRecords{};
  TestVisit().notices = SysopNotices{};
  SetDataDir(dir.path());
  KeepLoadedGameState(LoadGameState(), TestVisit().records);
  EXPECT_DOUBLE_EQ(TestVisit().records.State.Jackpot, 50000);
  PlayerRecord stored;
  ASSERT_FALSE(ReadPlayer(1, &stored));
  EXPECT_EQ(stored.Name, "Ada Lovelace");
  EXPECT_DOUBLE_EQ(stored.Cash, 100500);
}

TEST_F(PlayTest, LightShowsRingFourBellsAtEachEndAndLeaveTheBarDarkGrey) {
  struct Case {
    int show;
    int64_t ms;
  } const cases[] = {{0, 4 * 75 * 5 + 75 * 5 + 50 + 250}, {1, 5 * 750 + 250}, {2, 5 * 1000 + 250}};
  for (const Case& c : cases) {
    for (int bells_on : {1, 0}) {
      TestVisit().records.State.BellsOn = static_cast<int16_t>(bells_on);
      door.sim.ClearSent();
      const int64_t before = door.sim.VirtualMs();
      WinLightsShow(TestVisit(), c.show);
      const std::string sent = door.sim.SentToCaller();
      EXPECT_EQ(CountOf(sent, '\a'), bells_on ? 8 : 0) << "show " << c.show;
      if (bells_on) {
        EXPECT_EQ(sent.find("\a\a\a\a"), sent.find('\a')) << "four together";
        EXPECT_EQ(sent.rfind("\a\a\a\a") + 3, sent.rfind('\a'));
      }
      EXPECT_EQ(door.sim.VirtualMs() - before, c.ms) << "show " << c.show;
      for (int col = 1; col <= 79; ++col) {
        ASSERT_EQ(TestDoor().local.At(col, 2).ch, 0xDB) << "show " << c.show << " col " << col;
        ASSERT_EQ(AttrAt(col, 2), 0x08);
      }
    }
  }
}

// The frames of each show as the caller sees them on row 2 of the machine during a given pause of
// the show, over the machine's art.
TEST_F(PlayTest, LightShowFramesRunAcrossRowTwo) {
  const std::string a = "\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB";  // ██▓▓▒▒░░▒▒▓▓██
  const std::string b(13, '\xDB'), c(14, '\xDB');
  const std::string d = "\xDB\xB2\xB2\xB1\xB1\xB0\xDB\xB0\xB1\xB1\xB2\xB2\xDB";  // █▓▓▒▒░█░▒▒▓▓█
  const int red = 4, grey = 8;
  struct Run {
    std::string text;
    int fg;
  };
  struct Frame {
    int show;
    int pause;  // the pause (from 1) during which the frame is shown
    int col;    // where the runs start (all on black)
    std::vector<Run> runs;
  };
  const Frame frames[] = {
      {0, 75, 3, {{std::string(75, '\xDB'), red}}},
      {0, 300, 3, {{std::string(75, '\xB2'), red}}},
      {0, 376, 3, {{std::string(75, '\xDB'), grey}}},
      {1, 1, 7, {{a, red}, {b, grey}, {a, red}, {b, grey}, {a, red}}},
      {2, 1, 7, {{a, red}, {b, grey}, {a, red}, {b, grey}, {a, red}}},
      {2, 2, 7, {{c, grey}, {d, red}, {c, grey}, {d, red}, {c, grey}}},
  };
  TestVisit().records.State.BellsOn = 1;
  std::string history;
  for (const Frame& f : frames) {
    SCOPED_TRACE("show " + std::to_string(f.show) + ", pause " + std::to_string(f.pause));
    // Everything the caller was sent before counts: a screen's bytes start from the colour in force.
    history += door.sim.SentToCaller();
    door.sim.ClearSent();
    DrawSlotMachine(TestDoor());
    DoorPresent(TestDoor());
    const std::string machine = history + door.sim.SentToCaller();
    history = machine;
    door.sim.ClearSent();
    WinLightsShow(TestVisit(), f.show);
    DoorPresent(TestDoor());
    const std::string sent = door.sim.SentToCaller();
    ASSERT_GE(door.sim.SentAtDelays().size(), static_cast<size_t>(f.pause));
    VtermScreen vt;
    vt.Feed(machine + sent.substr(0, door.sim.SentAtDelays()[static_cast<size_t>(f.pause - 1)]));
    // Outside the runs the row keeps the machine's art: "█" in 8 on 7 up to column 78, then 8 on 0.
    std::string want_ch(80, '\xDB');
    std::vector<int> want_fg(80, grey), want_bg(80, 7);
    want_bg[78] = want_bg[79] = 0;
    int col = f.col;
    for (const Run& r : f.runs)
      for (const char ch : r.text) {
        want_ch[col - 1] = ch;
        want_fg[col - 1] = r.fg;
        want_bg[col - 1] = 0;
        ++col;
      }
    for (int i = 1; i <= 80; ++i) {
      const VtCell cell = vt.At(i, 2);
      EXPECT_EQ(cell.ch, static_cast<uint8_t>(want_ch[i - 1])) << "column " << i;
      EXPECT_EQ(cell.fg, want_fg[i - 1]) << "column " << i;
      EXPECT_EQ(cell.bg, want_bg[i - 1]) << "column " << i;
    }
  }
}

TEST_F(PlayTest, LocalInformationGoesToTheSysopOnlyWithThePlayerCount) {
  TestVisit().records.PlayerCount = 3;
  TestDoor().caller.ComPort = 2;
  ShowLocalInfo(TestVisit());
  DoorPresent(TestDoor());
  EXPECT_NE(door.LocalText().find("Total Players in DataBase : 3"), std::string::npos) << door.LocalText();
  EXPECT_NE(door.LocalText().find("Comport                   : 2"), std::string::npos);
  EXPECT_EQ(door.sim.SentToCaller().find("Comport"), std::string::npos);
}

TEST_F(PlayTest, SlowRepeatWritesNothingForNoCount) {
  for (int count : {0, -3}) {
    door.sim.ClearSent();
    SlowRepeat(TestDoor(), 'x', count, 5);
    EXPECT_EQ(door.sim.SentToCaller(), "");
  }
  SlowRepeat(TestDoor(), 'x', 3, 5);
  EXPECT_EQ(door.sim.SentToCaller(), "xxx");
}

}  // namespace

// A machine whose every sleep runs a little long, as a loaded kernel's do.
class LateSleeper : public SimPlatform {
 public:
  void DelayMs(int64_t ms) override { SimPlatform::DelayMs(ms + 3); }
};

TEST(LightShowPace, EachShowLastsTheSumOfItsWaitsWhenEverySleepRunsLong) {
  DoorHarness door;
  LateSleeper late;
  SetPlatform(&late);
  // Sweep: 5 x 75 steps of 5 ms, 50 ms, and the closing 250 ms; blink and alternate: five flashes.
  const struct {
    int show;
    int64_t ms;
  } shows[] = {{0, 2175}, {1, 4000}, {2, 5250}};
  for (const auto& s : shows) {
    const int64_t start = late.VirtualMs();
    WinLightsShow(TestVisit(), s.show);
    const int64_t took = late.VirtualMs() - start;
    EXPECT_GE(took, s.ms) << "show " << s.show;
    EXPECT_LE(took, s.ms + 3) << "show " << s.show << ": the late sleeps added up";
  }
  SetPlatform(&door.sim);
}
