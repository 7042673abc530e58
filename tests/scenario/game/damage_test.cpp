// Values in Stats.Dat that no play can leave there are refused, and a limit never set is told: the sysop
// hears of each once.
#include "game/record_store.h"
#include "records/data_files.h"
#include "records/game_state.h"
#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/test_visit.h"

namespace {

// The search resumes one character past each hit, so a notice printed twice counts as 2 and a
// "told once" check fails.
int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST_F(VisitTest, ADamagedJackpotIsRefusedAndAnUnsetBetLimitToldOnce) {
  // The rows sit on both sides of each boundary: a jackpot of 49999 is refused while 50000 stands,
  // and limits of 0 and -3 count as unset while 1 is a real limit.
  const struct {
    double jackpot;
    int32_t limit;
    bool jackpot_damaged;
    bool limit_unset;
  } cases[] = {
      {-5000000, 0, true, true},
      {10, -3, true, true},        // below the start every win puts back
      {49999, 5000, true, false},
      {50000, 1, false, false},
      {123450000, 1000000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jackpot);
    // Records and notices outlive a loop pass, so both are cleared; otherwise a notice told in one
    // case could stay silent in the next.
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(dir.path());
    StoreState(Settings(c.limit, 1, c.jackpot));
    DoorHarness run;
    EXPECT_EQ(run.Run([] {
      LoadStoredGameState(TestVisit());
      // Going through the stored state twice more after the load must not repeat the jackpot
      // notice.
      StoreStateChange(TestVisit(), [](GameState&) { return false; });
      StoreStateChange(TestVisit(), [](GameState&) { return false; });
      ReportUnsetBetLimit(TestVisit());
      ReportUnsetBetLimit(TestVisit());
    }),
              0);
    EXPECT_EQ(Count(run.LocalText(), "Stats.Dat: its jackpot is no amount play can leave; 50,000 is used instead"),
              int(c.jackpot_damaged))
        << run.LocalText();
    // A positive limit such as 5000 searches for the "$0" wording and expects no match.
    EXPECT_EQ(Count(run.LocalText(), "Stats.Dat: no bet limit is set ($" + std::string(c.limit < 0 ? "-3" : "0") +
                                         "): every bet is refused until one is set"),
              int(c.limit_unset))
        << run.LocalText();
    // An unset limit reads as 0 even when the file holds -3.
    EXPECT_EQ(BetLimitInForce(TestVisit()), c.limit_unset ? 0 : c.limit);
    EXPECT_DOUBLE_EQ(TestVisit().records.State.Jackpot, c.jackpot_damaged ? 50000 : c.jackpot);
  }
}

TEST_F(VisitTest, ANegativeJackpotIsNeverPaid) {
  // The seed is picked so that the visit's first draw is 1000, which makes its single spin win the
  // jackpot.
  const uint64_t seed = SeedWhoseFirstDraw([](int d) { return d == 1000; });
  StoreState(Settings(1000, 1, -5000000));
  StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
  Types(" P B10\rS");
  Types(" ");  // the jackpot screen's pause
  Types("QQ");
  EXPECT_EQ(Visit(seed), 0);
  EXPECT_DOUBLE_EQ(StoredPlayers()[0].Cash, 1000 + 100000) << "the start jackpot with this spin's rise";
  // The win puts the start amount back in the file, replacing the negative one.
  EXPECT_DOUBLE_EQ(StoredState().Jackpot, 50000);
}

}  // namespace
