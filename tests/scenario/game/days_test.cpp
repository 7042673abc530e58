// Machines whose dates differ share one game: a day is new only when it is later than the last one
// the files saw, so moving between them never gives a caller a second day.
#include <string>

#include "records/data_files.h"
#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/test_visit.h"

namespace {

const WallClock kBehind{2026, 12, 19, 12, 0, 0};  // a machine whose date is a day behind
const WallClock kNextDay{2026, 12, 21, 9, 0, 0};

class DaysTest : public VisitTest {
 protected:
  // One visit on a machine whose clock says `when`; returns what the caller was sent.
  std::string VisitOn(const WallClock& when, const std::string& name, const std::string& keys) {
    ResetGameMemory();
    CallerSpec c;
    c.name = name;
    Caller(c);
    DoorHarness node;
    node.sim.SetWallClock(when);
    for (char k : keys) node.sim.CallerTypes(std::string(1, k));
    TestDoor().config.Args = {"door.cfg"};
    EXPECT_EQ(node.Run([] { RunGame(TestVisit()); }), 0);
    return node.sim.SentToCaller();
  }
  PlayerRecord Stored(size_t n) const {
    const auto players = StoredPlayers();
    EXPECT_GT(players.size(), n);
    return players.size() > n ? players[n] : PlayerRecord{};
  }
};

TEST_F(DaysTest, ABrokeCallerGetsNoFreshDayFromAMachineWhoseDateDiffers) {
  StoreState(Settings(1000));  // rolled today (12/20) by this machine
  StorePlayer(0, "Ada Lovelace", 0, 3, kTodayText);
  // To the machine a day behind and back: the same day on both, out of money on both.
  for (const WallClock& machine : {kBehind, kToday, kBehind}) {
    SCOPED_TRACE(machine.day);
    const std::string sent = VisitOn(machine, "Ada Lovelace", "  Q");
    EXPECT_NE(sent.find("Outta Money"), std::string::npos);
    EXPECT_EQ(sent.find("Play Vellora"), std::string::npos);
    EXPECT_DOUBLE_EQ(Stored(0).Cash, 0);
    EXPECT_EQ(Stored(0).MinutesLeft, 3);
    EXPECT_EQ(Stored(0).LastPlayed, kTodayText) << "never moved back";
    EXPECT_EQ(StoredState().LastDay, kTodayText);
  }
  // The next day comes, on whichever machine sees it first.
  const std::string sent = VisitOn(kNextDay, "Ada Lovelace", " qQ");
  EXPECT_NE(sent.find("Play Vellora"), std::string::npos);
  EXPECT_DOUBLE_EQ(Stored(0).Cash, 1000);
  EXPECT_EQ(Stored(0).MinutesLeft, 30);
  EXPECT_EQ(Stored(0).LastPlayed, "12/21/26");
  EXPECT_EQ(StoredState().LastDay, "12/21/26");
}

TEST_F(DaysTest, ADayFirstPlayedOnAMachineBehindIsTheDayTheGameHasSeen) {
  StoreState(Settings(1000));
  // The game has seen 12/21 (a machine ahead rolled it); a caller's first visit is on the machine
  // still at 12/19: the day the caller is given is 12/21, so the machine ahead gives no second one.
  VisitOn(kNextDay, "Grace Hopper", " qQ");
  VisitOn(kBehind, "Ada Lovelace", " qQ");
  EXPECT_EQ(Stored(1).LastPlayed, "12/21/26");
  StorePlayer(1, "Ada Lovelace", 0, 3, "12/21/26");
  const std::string sent = VisitOn(kNextDay, "Ada Lovelace", "  Q");
  EXPECT_NE(sent.find("Outta Money"), std::string::npos);
  EXPECT_DOUBLE_EQ(Stored(1).Cash, 0);
}

}  // namespace
