// The caller's daily minutes: every minute begun is paid, whichever way the visit ends.
#include "door/caller_data.h"
#include "game/record_store.h"
#include "records/data_files.h"
#include "records/player_file.h"
#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/test_visit.h"

namespace {

struct EndingCase {
  const char* name;
  int16_t minutes_before;
  void (*script)(SimPlatform& sim);
  const char* message;  // what the ending says, or "" for none
  int16_t minutes_after;
};

constexpr uint8_t kF9 = 0x43;
constexpr uint8_t kF10 = 0x44;

const EndingCase kEndings[] = {
    // Ten seconds from start to end, left in order: the minute begun is paid.
    {"QuitAtOnce", 30, [](SimPlatform& s) { s.CallerTypes(" qQ", 3000); }, "", 29},
    // Hung up 150 s in at the main menu: three minutes begun.
    {"HangUp", 30, [](SimPlatform& s) { s.CallerTypes(" "); s.DropCarrier(150000); }, "", 27},
    // Three idle periods of 61 s at the main menu, then the one-second pause: four minutes begun.
    {"IdleLimit", 30, [](SimPlatform& s) { s.CallerTypes(" "); }, "Keyboard input time has expired!", 26},
    // The sysop's F9 at 70 s: two minutes begun.
    {"SysopEnds", 30, [](SimPlatform& s) { s.CallerTypes(" "); s.ExtendedKey(kF9, 70000); }, "", 28},
    // F9 inside the sysop's chat, begun at 70 s: the ending leaves from the chat's own loop.
    {"SysopEndsInChat", 30,
     [](SimPlatform& s) {
       s.CallerTypes(" ");
       s.ExtendedKey(kF10, 70000);
       s.ExtendedKey(kF9, 1000);
     },
     "Chat Mode", 28},
    // Three minutes left: the visit ends when the fourth would begin, with none left to store.
    {"TimeRunsOut", 3, [](SimPlatform& s) { s.CallerTypes(" "); }, "Sorry, your time has expired!", 0},
};

class EndingTest : public VisitTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, EveryMinuteBegunIsStored) {
  const EndingCase& c = GetParam();
  StorePlayer(0, "Ada Lovelace", 1000, c.minutes_before, kTodayText);
  c.script(door.sim);
  EXPECT_EQ(Visit(), 0);
  if (*c.message) {
    EXPECT_TRUE(SentHas(c.message)) << c.message;
  }
  const auto players = StoredPlayers();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].MinutesLeft, c.minutes_after);
  EXPECT_EQ(players[0].LastPlayed, kTodayText);
}

INSTANTIATE_TEST_SUITE_P(Visit, EndingTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VisitTest, ShortVisitsUseUpTheDayAndNeverMore) {
  // Visits of a few seconds each: one minute each, so the day's 30 give at most 30 visits' worth
  // of play and the allowance ends them, never a visit that costs nothing.
  int played = 0;
  for (int visit = 0; visit < 40; ++visit) {
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(".");
    TestVisit().play = PlayState{};
    DoorHarness again;
    again.sim.SetWallClock(kToday);
    again.sim.CallerTypes(" ");
    again.sim.CallerTypes("q");
    again.sim.CallerTypes(" ");  // a come-back-tomorrow pause when out of time
    again.sim.CallerTypes("Q");
    TestDoor().config.Args = {"door.cfg"};
    EXPECT_EQ(again.Run([] { RunGame(TestVisit()); }), 0);
    if (again.sim.SentToCaller().find("Play Vellora") != std::string::npos) ++played;
  }
  EXPECT_EQ(played, 29) << "the 30th minute alone is less than the two play needs";
  EXPECT_EQ(StoredPlayers()[0].MinutesLeft, 1);
}

TEST_F(VisitTest, TheSysopsGiftOfMinutesIsStoredAsItIsGiven) {
  StorePlayer(0, "Ada Lovelace", 1000, 10, kTodayText);
  constexpr uint8_t kF7 = 0x41;  // give 5 minutes
  door.sim.CallerTypes(" ");
  door.sim.ExtendedKey(kF7, 1000);
  door.sim.DropCarrier(1000);
  EXPECT_EQ(Visit(), 0);
  EXPECT_EQ(StoredPlayers()[0].MinutesLeft, 10 + 5 - 1);
}

}  // namespace
