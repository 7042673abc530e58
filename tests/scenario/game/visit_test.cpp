// Whole visits from the title to the sign-off: allowance, the main menu, the machine, the end of
// play, and what every file holds afterwards.
#include <algorithm>
#include <filesystem>
#include <regex>

#include "door/caller_data.h"
#include "door/ending.h"
#include "door/startup.h"
#include "game/outcomes.h"
#include "game/record_store.h"
#include "records/data_files.h"
#include "records/player_file.h"
#include "termutil/format.h"
#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/test_visit.h"

namespace {

int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST_F(VisitTest, FirstVisitEverQuitAtOnceStillEndsThePlay) {
  Types(" ");   // the version line's pause
  Types("i");   // main menu: instructions, then the payoff chart, each ending at its own pause
  Types(" ");
  Types("c");
  Types(" ");
  Types("?");
  Types("q");   // quit without playing (lower case works)
  Types("Y");   // end of play: your info
  Types(" ");
  Types("Q");   // quit to the board
  EXPECT_EQ(Visit(), 0);

  const auto players = StoredPlayers();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(dir.Read("Vellora.Dat").size(), 62u);
  EXPECT_EQ(players[0].RecordNo, 0);
  EXPECT_EQ(players[0].Name, "Ada Lovelace");
  EXPECT_DOUBLE_EQ(players[0].Cash, 1000);
  EXPECT_EQ(players[0].MinutesLeft, 30) << "the daily 30, not the board's 60; no whole minute was played";
  EXPECT_EQ(players[0].LastPlayed, kTodayText);

  const GameState state = StoredState();
  EXPECT_EQ(state.LastDay, kTodayText);
  EXPECT_EQ(state.BetLimit % 1000, 0);
  EXPECT_GE(state.BetLimit, 1000);
  EXPECT_LE(state.BetLimit, 1000000);
  EXPECT_DOUBLE_EQ(state.Jackpot, 50000);

  // The end of play rebuilt the scores with the caller in them, and Q published both bulletins.
  EXPECT_EQ(StoredHighScores().Names[0], "Ada Lovelace");
  EXPECT_NE(dir.Read("SLOT_TOP.ANS").find("Ada Lovelace"), std::string::npos);
  EXPECT_NE(dir.Read("BILLIONS.ANS").find("Tarn"), std::string::npos);
  EXPECT_TRUE(SentHas("Quit to BBS"));
  for (const char* echo : {"Instructions", "Payoff Chart", "Redraw Screen", "Quit Vellora", "Your Info"})
    EXPECT_TRUE(SentHas(echo)) << echo;
  EXPECT_TRUE(SentHas("Playing Vellora is simple"));
  EXPECT_FALSE(SentHas("Current Cash")) << "never at the machine";

  // Your info, as the caller saw it before the menu came back: "$" at 31, 1,000 from 33.
  VtermScreen info;
  ScreenBefore(&info, "\x1b[2J", Count(Sent(), "\x1b[2J") - 1);
  EXPECT_EQ(info.RowText(12).substr(30, 7), "$ 1,000") << info.Render();
  EXPECT_EQ(info.RowText(10).substr(32, 12), "Ada Lovelace");
  EXPECT_EQ(info.RowText(16).substr(32, 8), kTodayText);

  VtermScreen end;
  ScreenBefore(&end);
  EXPECT_TRUE(end.Contains("Compiled ")) << end.Render();
  EXPECT_TRUE(end.Contains("07/xx/93"));
}

TEST_F(VisitTest, NoAnsiCallerIsTurnedAwayAndNoFileIsMade) {
  CallerSpec c;
  c.ansi = false;
  Caller(c);
  Types(" ");
  EXPECT_EQ(Visit(), 0);
  EXPECT_TRUE(SentHas("I'm sorry....  but you MUST have ANSi to Play Vellora !!"));
  EXPECT_TRUE(SentHas("[ ] PAUSE [ ]"));
  for (const char* f : {"Vellora.Dat", "Stats.Dat", "HighScor.Dat", "Hallfame.Dat", "SLOT_TOP.ANS"})
    EXPECT_FALSE(dir.Exists(f)) << f;
}

struct AllowanceCase {
  const char* name;
  double cash;
  int16_t minutes;
  const char* last_played;
  bool plays;
  bool out_of_time;
  bool out_of_money;
  double cash_after;
  int16_t minutes_after;  // -1: the day's 30 (a visit of seconds plays no whole minute)
};

class AllowanceTest : public VisitTest, public ::testing::WithParamInterface<AllowanceCase> {};

TEST_P(AllowanceTest, ScreensAndStoredMinutes) {
  const AllowanceCase& c = GetParam();
  StorePlayer(0, "Ada Lovelace", c.cash, c.minutes, c.last_played);
  Types(" ");                                   // version line
  if (c.out_of_time) Types(" ");                // come back tomorrow
  if (c.out_of_money) Types(" ");
  if (c.plays) Types("q");                      // main menu
  Types("Q");                                   // end of play
  EXPECT_EQ(Visit(), 0);

  EXPECT_EQ(SentHas("Outta Time!"), c.out_of_time);
  EXPECT_EQ(SentHas("Outta Money"), c.out_of_money);
  EXPECT_EQ(Count(Sent(), "midnight tonight to"), int(c.out_of_time) + int(c.out_of_money));
  EXPECT_EQ(SentHas("Play Vellora"), c.plays) << "the main menu";
  EXPECT_TRUE(SentHas("Compiled ")) << "every visit reaches the end-of-play menu";
  const auto players = StoredPlayers();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_DOUBLE_EQ(players[0].Cash, c.cash_after);
  EXPECT_EQ(players[0].MinutesLeft, c.minutes_after < 0 ? 30 : c.minutes_after);
  EXPECT_EQ(players[0].LastPlayed, kTodayText);
}

INSTANTIATE_TEST_SUITE_P(
    Visit, AllowanceTest,
    ::testing::Values(
        AllowanceCase{"OutOfMinutesToday", 500, 0, kTodayText, false, true, false, 500, 0},
        AllowanceCase{"ExactlyOneMinuteIsNotLetIn", 500, 1, kTodayText, false, true, false, 500, 1},
        AllowanceCase{"TwoMinutesPlay", 500, 2, kTodayText, true, false, false, 500, 2},
        AllowanceCase{"OutOfMoneyKeepsMinutes", 0, 20, kTodayText, false, false, true, 0, 20},
        AllowanceCase{"OutOfBoth", 0, 0, kTodayText, false, true, true, 0, 0},
        AllowanceCase{"NewDayGivesMinutes", 500, 0, kYesterdayText, true, false, false, 500, -1},
        AllowanceCase{"NewDayWithNoMoneyGivesAThousand", 0, 0, kYesterdayText, true, false, false,
                      1000, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct BetCase {
  const char* name;
  int32_t limit;
  double cash;
  std::vector<std::string> typed;     // each ends with CR
  std::vector<std::string> messages;  // in the order shown
  double bet_after;
};

class BetEntryTest : public VisitTest, public ::testing::WithParamInterface<BetCase> {};

TEST_P(BetEntryTest, RefusalsAndTheBetLeft) {
  const BetCase& c = GetParam();
  StoreState(Settings(c.limit));
  StorePlayer(0, "Ada Lovelace", c.cash, 30, kTodayText);
  Types(" ");
  Types("P");
  Types(" ");  // the maximum-bet notice
  Types("B");
  for (const std::string& t : c.typed) Types(t);
  Types("Q");  // leave the machine
  Types("Q");  // quit to the board
  EXPECT_EQ(Visit(), 0);

  size_t from = 0;
  for (const std::string& m : c.messages) {
    const size_t at = Sent().find(m, from);
    EXPECT_NE(at, std::string::npos) << m;
    if (at != std::string::npos) from = at + m.size();
  }
  EXPECT_EQ(Count(Sent(), "MAX BET = $") + Count(Sent(), "TOO MUCH !"),
            static_cast<int>(c.messages.size()))
      << "no other message";
  EXPECT_DOUBLE_EQ(TestVisit().play.CurrentBet, c.bet_after);
  EXPECT_DOUBLE_EQ(StoredPlayers()[0].Cash, c.cash);
  EXPECT_TRUE(SentHas("Compiled ")) << "leaving the machine leads to the end-of-play menu";

  // The bet field as the caller last saw it: the bet and nothing left of what was typed.
  VtermScreen machine;
  ScreenBeforeScreenWith(&machine, "Quit to BBS");
  std::string field = MoneyText(c.bet_after);
  field.resize(23, ' ');
  EXPECT_EQ(machine.RowText(16).substr(41, 23), field) << machine.Render();
}

INSTANTIATE_TEST_SUITE_P(
    Visit, BetEntryTest,
    ::testing::Values(
        BetCase{"OverTheLimit", 5000, 10000, {"6000\r", "5000\r"}, {"MAX BET = $5,000!"}, 5000},
        BetCase{"OverTheCash", 1000, 300, {"500\r", "0\r"}, {"TOO MUCH !"}, 0},
        BetCase{"OverBothShowsOnlyTheLimit", 1000, 300, {"2000\r", "300\r"}, {"MAX BET = $1,000!"}, 300},
        BetCase{"NothingTyped", 1000, 300, {"\r"}, {}, 0},
        BetCase{"LetterTyped", 1000, 300, {"ten\r"}, {}, 0},
        // No limit set (0, or less in a damaged file): every bet is refused, and only 0 leaves.
        BetCase{"UnsetLimitRefusesEveryBet", 0, 3000, {"2000\r", "1\r", "0\r"}, {"MAX BET = $0!", "MAX BET = $0!"}, 0},
        BetCase{"OutOfRangeNumberIsZero", 1000, 300, {"99999999999\r"}, {}, 0},
        BetCase{"NegativeLimitRefusesEveryBet", -5, 3000, {"1\r", "\r"}, {"MAX BET = $0!"}, 0},
        // The field shows the bet made, whatever form it was typed in.
        BetCase{"LeadingZeros", 1000, 300, {"007\r"}, {}, 7},
        BetCase{"PlusSign", 1000, 300, {"+5\r"}, {}, 5},
        BetCase{"LeadingBlank", 1000, 300, {" 25\r"}, {}, 25},
        BetCase{"HexadecimalAfterDollar", 1000, 300, {"$10\r"}, {}, 16},
        // The field shows only what it keeps: an erased digit is blanked, control bytes and the
        // caller's cursor keys are neither kept nor echoed (an echoed ESC [ D would move the cursor).
        BetCase{"DelErasesTheDigitOnScreen", 1000, 300, {"509\x7f\r"}, {}, 50},
        BetCase{"BackspaceErasesTheDigitOnScreen", 1000, 300, {"509\b\r"}, {}, 50},
        BetCase{"ArrowsAndControlBytesAreNotEchoed", 1000, 300, {"5\x1b[D\x1bOA\x01" "0\x1b[1;5C\r"}, {}, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// The bet's arrows at columns 61-63 of row 16 stay through every pass until the first B, whose
// blanks of the whole field erase them; the cash row's are blanked at every pass.
TEST_F(VisitTest, TheBetArrowsStayUntilTheFirstChangeOfBet) {
  StoreState(Settings(1000));
  StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
  Types(" ");
  Types("P");
  Types(" ");
  Types("S");  // a pass without a bet: the fields drawn again
  Types("B");
  Types("5\r");
  Types("Q");
  Types("Q");
  EXPECT_EQ(Visit(), 0);
  VtermScreen before_b;
  ScreenBefore(&before_b, "Change Bet", 2);  // the echo of B, after the panel's own "B - Change Bet"
  EXPECT_EQ(before_b.RowText(16).substr(60, 3), "\xAE\xAE\xAE") << before_b.Render();
  EXPECT_EQ(before_b.RowText(16).substr(41, 19), "0" + std::string(18, ' '));
  VtermScreen after_b;
  ScreenBeforeScreenWith(&after_b, "Quit to BBS");
  EXPECT_EQ(after_b.RowText(16).substr(41, 23), "5" + std::string(22, ' ')) << after_b.Render();
}

TEST_F(VisitTest, SpinWithoutABetSaysBetFirstAndStillStores) {
  StoreState(Settings(1000));
  StorePlayer(0, "Ada Lovelace", 1000, 30, kYesterdayText);
  Types(" ");
  Types("P");
  Types(" ");
  Types("S");
  Types("Q");
  Types("Q");
  EXPECT_EQ(Visit(), 0);
  // Three bells before the message and three after it.
  const size_t text = Sent().find("BET FIRST !");
  ASSERT_NE(text, std::string::npos);
  EXPECT_EQ(Sent().substr(text + 11, 3), "\a\a\a");
  EXPECT_EQ(Sent().rfind("\a\a\a", text), Sent().find("\a\a\a"));
  EXPECT_FALSE(SentHas("BET TOO MUCH !"));
  EXPECT_DOUBLE_EQ(StoredPlayers()[0].Cash, 1000);
  EXPECT_DOUBLE_EQ(StoredState().Jackpot, 50000) << "no spin, no rise";
}

TEST_F(VisitTest, BellsOffSendNoBell) {
  StoreState(Settings(1000, /*bells_on=*/0));
  StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
  Types(" ");
  Types("P");
  Types(" ");
  Types("S");    // BET FIRST !
  Types("B");
  Types("5000\r");  // MAX BET
  Types("0\r");
  Types("Q");
  Types("Q");
  EXPECT_EQ(Visit(), 0);
  EXPECT_TRUE(SentHas("BET FIRST !"));
  EXPECT_TRUE(SentHas("MAX BET = $1,000!"));
  EXPECT_EQ(Sent().find('\a'), std::string::npos);
}

TEST_F(VisitTest, LosingDownBelowTheBetSaysBetTooMuch) {
  const uint64_t seed = SeedWhoseFirstDraw([](int d) { return OutcomeOfDraw(d) == nullptr; });
  StoreState(Settings(1000));
  StorePlayer(0, "Ada Lovelace", 150, 30, kTodayText);
  Types(" ");
  Types("P");
  Types(" ");
  Types("B");
  Types("100\r");
  Types("S");  // loses: 50 left
  Types("S");  // BET TOO MUCH !, no spin
  Types("Q");
  Types("Q");
  EXPECT_EQ(Visit(seed), 0);
  EXPECT_TRUE(SentHas("BET TOO MUCH !"));
  EXPECT_FALSE(SentHas("BET FIRST !"));
  EXPECT_DOUBLE_EQ(StoredPlayers()[0].Cash, 50);
  EXPECT_DOUBLE_EQ(StoredState().Jackpot, 100000) << "one spin, one rise";
}

TEST_F(VisitTest, ASpinToNothingEndsTheMachine) {
  const uint64_t seed = SeedWhoseFirstDraw([](int d) { return OutcomeOfDraw(d) == nullptr; });
  StoreState(Settings(1000));
  StorePlayer(0, "Ada Lovelace", 100, 30, kTodayText);
  Types(" ");
  Types("P");
  Types(" ");
  Types("B");
  Types("100\r");
  Types("S");
  Types(" ");  // come back tomorrow
  Types("Q");  // straight to the end-of-play menu
  EXPECT_EQ(Visit(seed), 0);
  EXPECT_TRUE(SentHas("Outta Money"));
  EXPECT_TRUE(SentHas("Compiled "));
  EXPECT_DOUBLE_EQ(StoredPlayers()[0].Cash, 0);
}

TEST_F(VisitTest, JackpotWithFiftyThousandRunningPaysAHundredThousandWithoutLights) {
  const uint64_t seed = SeedWhoseFirstDraw([](int d) { return d == 1000; });
  StoreState(Settings(1000));
  StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
  Types(" ");
  Types("P");
  Types(" ");
  Types("B");
  Types("10\r");
  Types("S");
  Types(" ");  // the jackpot screen's pause
  Types("Q");
  Types("Q");
  EXPECT_EQ(Visit(seed), 0);
  EXPECT_DOUBLE_EQ(StoredPlayers()[0].Cash, 1000 + 100000);
  EXPECT_DOUBLE_EQ(StoredState().Jackpot, 50000) << "back to its start, stored at the end of play";
  EXPECT_FALSE(SentHas("\a\a\a\a")) << "no win lights after the jackpot";

  VtermScreen machine;
  ScreenBeforeScreenWith(&machine, "Quit to BBS");
  EXPECT_NE(machine.RowText(23).find("JackPOT = 50,000"), std::string::npos) << machine.Render();
  EXPECT_NE(machine.RowText(18).find("101,000"), std::string::npos);
}

class TimeLeftTest : public VisitTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(TimeLeftTest, StartsInColumn66ForOneDigitAnd65ForTwo) {
  const int16_t minutes = GetParam();
  StorePlayer(0, "Ada Lovelace", 1000, minutes, kTodayText);
  Types(" ");
  Types("p");
  Types(" ");
  Types("Q");
  Types("Q");
  EXPECT_EQ(Visit(), 0);
  VtermScreen machine;
  ScreenBeforeScreenWith(&machine, "Quit to BBS");
  EXPECT_TRUE(SentHas("Current Cash"));
  const std::string text = "Time Left = " + std::to_string(minutes);
  const int col = minutes < 10 ? 66 : 65;
  EXPECT_EQ(machine.RowText(23).substr(col - 1, text.size()), text) << machine.Render();
  EXPECT_EQ(machine.At(col, 23).fg, 0);
  EXPECT_EQ(machine.At(col, 23).bg, 2);
}

INSTANTIATE_TEST_SUITE_P(Visit, TimeLeftTest, ::testing::Values(int16_t{9}, int16_t{10}));

struct BillionCase {
  const char* name;
  double cash;
  bool joins;
};

class BillionTest : public VisitTest, public ::testing::WithParamInterface<BillionCase> {};

TEST_P(BillionTest, OnlyMoreThanABillionJoinsTheClub) {
  const BillionCase& c = GetParam();
  StoreState(Settings(1000));
  StorePlayer(0, "Grace Hopper", 5000, 30, kTodayText);
  StorePlayer(1, "Ada Lovelace", c.cash, 20, kTodayText);
  Types(" ");
  Types("P");
  Types(" ");
  Types("R");  // any pass ends the machine at a billion
  Types(" ");  // the billionaire notice
  Types(" ");  // the hall of fame
  Types("Q");
  EXPECT_EQ(Visit(), 0);
  EXPECT_EQ(SentHas("You have won over $1,000,000,000..."), c.joins);
  const auto players = StoredPlayers();
  const HallOfFameTable hall = StoredHallOfFame();
  const HighScoreTable scores = StoredHighScores();
  if (!c.joins) {
    ASSERT_EQ(players.size(), 2u);
    EXPECT_DOUBLE_EQ(players[1].Cash, c.cash);
    EXPECT_EQ(hall.Names[0], "Tarn");
    EXPECT_EQ(scores.Names[0], "Ada Lovelace");
    return;
  }
  ASSERT_EQ(players.size(), 1u) << "every other caller starts afresh";
  EXPECT_EQ(players[0].RecordNo, 0);
  EXPECT_EQ(players[0].Name, "Ada Lovelace");
  EXPECT_DOUBLE_EQ(players[0].Cash, 1000);
  EXPECT_EQ(players[0].MinutesLeft, 20) << "the visit's minutes, not a fresh day's";
  EXPECT_EQ(players[0].LastPlayed, kTodayText);
  EXPECT_EQ(hall.Names[0], "Ada Lovelace");
  EXPECT_EQ(hall.Dates[0], kTodayText);
  EXPECT_EQ(hall.Names[1], "Tarn");
  EXPECT_EQ(hall.Names[4], "Quill") << "Pell dropped out";
  EXPECT_EQ(scores.Names[0], "Ada Lovelace");
  EXPECT_DOUBLE_EQ(scores.Amounts[0], 1000);
  EXPECT_EQ(scores.Names[1], "Tarn");
  EXPECT_EQ(scores.Names[9], "Haze");
  EXPECT_NE(dir.Read("BILLIONS.ANS").find("Ada Lovelace"), std::string::npos);

  // The hall of fame the winner saw, newest first.
  VtermScreen hall_screen;
  ScreenBeforeScreenWith(&hall_screen, "Quit to BBS");
  EXPECT_EQ(hall_screen.RowText(11).substr(18, 12), "Ada Lovelace") << hall_screen.Render();
  EXPECT_EQ(hall_screen.RowText(11).substr(48, 8), kTodayText);
  EXPECT_EQ(hall_screen.RowText(13).substr(18, 4), "Tarn");
  EXPECT_EQ(hall_screen.RowText(19).substr(18, 5), "Quill");
}

INSTANTIATE_TEST_SUITE_P(Visit, BillionTest,
                         ::testing::Values(BillionCase{"ExactlyOneBillion", 1000000000.0, false},
                                           BillionCase{"OneBillionAndOne", 1000000001.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VisitTest, SysopMenuEntriesAndTheKeyLostAfterRaisingSecLevel) {
  // The sysop menu's level is 10, so this caller (level 10) gets the sysop variant.
  GameState set;
  set.SecLevel = 10;
  StoreState(set);
  Types(" ");
  Types("s");             // main menu: sysop menu
  Types("B");
  Types("1000001\r");     // refused with the notice
  Types("\r");            // nothing: asked again
  Types("1000000\r");     // taken
  Types("B");
  Types("250\r");         // the prompt now shows 1,000,000
  Types("S");
  Types("\r");            // empty: unchanged
  Types("S");
  Types("-5\r");          // unchanged
  Types("S");
  Types("12ab\r");        // 12
  Types("T");
  Types("T");
  Types("R");
  Types("?");
  Types("Q");             // back to the main menu, now the player variant
  Types("S");             // not a key of the player variant: ignored
  Types("Q");
  Types("Q");
  EXPECT_EQ(Visit(), 0);

  const GameState state = StoredState();
  EXPECT_EQ(state.BetLimit, 250);
  EXPECT_EQ(state.SecLevel, 12);
  EXPECT_EQ(state.BellsOn, 1);
  EXPECT_FALSE(state.RandomMaxBet);
  EXPECT_TRUE(SentHas("MAX BET = $1,000,000!\a\a\a"));
  EXPECT_TRUE(SentHas("\a\a\a"));
  EXPECT_TRUE(SentHas("Enter new Betting Limit, current = 1,000,000"));
  EXPECT_TRUE(SentHas("Enter new SevLevel, current = 10"));
  EXPECT_FALSE(SentHas("Enter new SevLevel, current = 12")) << "no fourth S";
  EXPECT_TRUE(SentHas("Bells toggled OFF"));
  EXPECT_TRUE(SentHas("Bells toggled ON"));
  EXPECT_TRUE(SentHas("Rand. Max. toggled OFF"));

  // The main menu after the sysop menu: row 13 is the player variant's "Your Information".
  VtermScreen menu;
  ScreenBeforeScreenWith(&menu, "Quit to BBS");
  EXPECT_NE(menu.RowText(13).find("Your Information"), std::string::npos) << menu.Render();
  EXPECT_EQ(menu.RowText(13).find("Sysop Menu"), std::string::npos);
}

// A new install's Stats.Dat holds level 0, which every caller's level reaches.
TEST_F(VisitTest, OnANewInstallARemoteCallerIsNotOfferedTheSysopMenu) {
  Caller(CallerSpec{.security = 255});
  Types(" ");
  Types("S");  // not a key of the player variant: ignored
  Types("Q");
  Types("Q");
  EXPECT_EQ(Visit(), 0);
  EXPECT_FALSE(SentHas("Sysop Menu")) << "neither the menu item nor its echo";
  EXPECT_FALSE(SentHas("Enter new"));
  EXPECT_EQ(StoredState().SecLevel, 0) << "the file keeps its 0";
}

TEST_F(VisitTest, OnANewInstallTheSysopAtTheConsoleIsOfferedIt) {
  door.sim.Keys("Sam Sysop\r");  // the local logon's name, typed at the console
  door.sim.Keys(" S");           // past the title, then the sysop menu
  door.sim.Keys("S12\r");        // its level set to 12
  door.sim.Keys("QQQ");          // out of the sysop menu, the main menu and the game
  TestDoor().config.Args = {"door.cfg", "/L"};
  TestDoor().config.SeedGiven = true;
  EXPECT_EQ(door.Run([] { RunGame(TestVisit()); }), 0);
  EXPECT_EQ(StoredState().SecLevel, 12);
}

TEST_F(VisitTest, LostCarrierKeepsTheLastSpinAndItsJackpotRise) {
  StoreState(Settings(1000));
  StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
  Types(" ");
  Types("P");
  Types(" ");
  Types("B");
  Types("10\r");
  Types("S");
  // Typed keys wait in the receive ring, so the line may drop well before the game reads them:
  // the hang-up comes long after the spin has been typed.
  door.sim.DropCarrier(20000);
  Types("Q");
  Types("Q");
  EXPECT_EQ(Visit(), 0);
  const auto players = StoredPlayers();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_DOUBLE_EQ(players[0].Cash, TestVisit().records.Player.Cash) << "stored after the spin";
  EXPECT_NE(players[0].Cash, 1000) << "the spin changed the cash";
  EXPECT_DOUBLE_EQ(StoredState().Jackpot, 100000) << "the rise of the spin is stored with it";
  EXPECT_FALSE(dir.Exists("SLOT_TOP.ANS"));
  EXPECT_FALSE(dir.Exists("BILLIONS.ANS"));
  EXPECT_FALSE(SentHas("Compiled "));
}

TEST_F(VisitTest, UnderTwoMinutesAtTheMachineEndsItAfterThePass) {
  StorePlayer(0, "Ada Lovelace", 1000, 3, kTodayText);
  Types(" ");
  Types("P");
  Types(" ");           // the maximum-bet notice
  Types("R", 125000);   // two minutes later: one left, so this pass is the last
  Types("Y");           // the end-of-play menu, shown once more
  Types(" ");
  EXPECT_EQ(Visit(), 0);
  EXPECT_EQ(Count(Sent(), "Current Cash"), 2) << "the machine drawn, redrawn, then left";
  EXPECT_TRUE(SentHas("Quit to BBS"));
  EXPECT_TRUE(SentHas("Outta Time!"));
  EXPECT_FALSE(SentHas("Compiled "));
  EXPECT_EQ(StoredPlayers()[0].MinutesLeft, 1) << "two whole minutes played; the part of the third is not charged";
}

TEST_F(VisitTest, TimeRunningOutAtTheEndOfPlayMenuEndsItWithoutSignOff) {
  StorePlayer(0, "Ada Lovelace", 1000, 3, kTodayText);
  Types(" ");
  Types("q");
  Types("Y", 125000);  // two minutes later: one left
  Types(" ");
  EXPECT_EQ(Visit(), 0);
  EXPECT_TRUE(SentHas("Outta Time!"));
  EXPECT_FALSE(SentHas("Compiled "));
  EXPECT_FALSE(dir.Exists("SLOT_TOP.ANS"));
  EXPECT_EQ(StoredPlayers()[0].MinutesLeft, 1) << "two whole minutes played; the part of the third is not charged";
}

TEST_F(VisitTest, QuitWithUnderTwoMinutesPublishesThenShowsOutOfTime) {
  StorePlayer(0, "Ada Lovelace", 1000, 3, kTodayText);
  Types(" ");
  Types("q");
  Types("Q", 125000);
  EXPECT_EQ(Visit(), 0);
  EXPECT_TRUE(dir.Exists("SLOT_TOP.ANS"));
  EXPECT_TRUE(dir.Exists("BILLIONS.ANS"));
  const size_t sign_off = Sent().find("Compiled ");
  ASSERT_NE(sign_off, std::string::npos);
  EXPECT_NE(Sent().find("Outta Time!", sign_off), std::string::npos) << "drawn over the sign-off";
}

// A visit of ten spins from nothing, as the caller's line saw it.
std::string TenSpins(uint64_t seed) {
  TempDir dir;
  DoorHarness door;
  ResetGameMemory();
  door.sim.SetWallClock(kToday);
  WriteBoardFiles(dir, CallerSpec{});
  door.sim.CallerTypes(" P B10\r");
  for (int i = 0; i < 10; ++i) door.sim.CallerTypes("S", 8000);
  door.sim.CallerTypes("QQ");
  TestDoor().config.Args = {"door.cfg"};
  TestDoor().config.SeedGiven = true;
  TestDoor().config.Seed = seed;
  EXPECT_EQ(door.Run([] { RunGame(TestVisit()); }), 0);
  const std::string state = dir.Read("Stats.Dat");
  EXPECT_EQ(state.size(), kGameStateSize);
  if (state.size() == kGameStateSize) {
    EXPECT_DOUBLE_EQ(DecodeGameState(reinterpret_cast<const uint8_t*>(state.data())).Jackpot, 550000)
        << "ten spins, each raising the jackpot";
  }
  return door.sim.SentToCaller();
}

TEST(SeededVisit, TheSameSeedReplaysTheSameVisit) {
  const std::string first = TenSpins(42);
  EXPECT_EQ(TenSpins(42), first);
  EXPECT_NE(TenSpins(43), first);
}

}  // namespace

namespace {

// What the caller is sent in a visit where `noise` is typed at every menu and prompt: the title's
// pause, the main menu, the maximum-bet notice, the machine, the end-of-play menu.
std::string SentWithNoise(const std::string& noise) {
  TempDir dir;
  DoorHarness door;
  ResetGameMemory();
  door.sim.SetWallClock(kToday);
  WriteBoardFiles(dir, CallerSpec{});
  for (const char* key : {" ", "P", " ", "S", "Q", "Q"}) {
    if (!noise.empty()) {
      door.sim.CallerBytes(noise);    // as one read
      door.sim.CallerTypes(noise);    // a byte at a time, each a little after the last
    }
    door.sim.CallerTypes(key);
  }
  TestDoor().config.Args = {"door.cfg"};
  TestDoor().config.SeedGiven = true;
  TestDoor().config.Seed = 7;
  EXPECT_EQ(door.Run([] { RunGame(TestVisit()); }), 0);
  return door.sim.SentToCaller();
}

TEST(CallerKeys, CursorAndFunctionKeysOpenNothingAnywhere) {
  // Down is ESC [ B (the machine's B) and Right ESC [ C (the main menu's C): neither may act.
  const std::string noise = "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOB\x1bOC\x1b[H\x1b[F\x1b[1~\x1b[4~"
                            "\x1bOP\x1b[11~\x1b[24~\x1b[[A\x1b[1;5C";
  // The pause prompts animate for as long as they wait, so their frames are left out: runs of
  // cursor moves, colour changes and the word's letters.
  const std::regex frames("(\x1b\\[[0-9;]*[A-DHm]|\b|[PAUSEpause])+");
  const std::string sent = SentWithNoise("");
  ASSERT_NE(sent.find("BET FIRST"), std::string::npos);
  const std::string quiet = std::regex_replace(sent, frames, "");
  EXPECT_EQ(std::regex_replace(SentWithNoise(noise), frames, ""), quiet);
}

// A Stats.Dat of the previous release stops the visit at start-up with the upgrade message, and the
// file is left for Vellupgrade.
TEST_F(VisitTest, AnOldStatsDatStopsTheVisitAtStartUpUntouched) {
  const std::string old(14, '\x01');
  dir.Write("Stats.Dat", old);
  EXPECT_EQ(Visit(), 0);
  EXPECT_NE(door.LocalText().find("Stats.Dat is too short (14 bytes); run Vellupgrade first!"), std::string::npos)
      << door.LocalText();
  EXPECT_EQ(dir.Read("Stats.Dat"), old);
  EXPECT_FALSE(SentHas("Play Vellora"));
}

// What the player file hands back reaches the sysop and the caller as the game decides: a file that
// cannot be opened stops the visit with the run-time report, a full one turns a new caller away with
// exit 0, the file left as it was.
struct PlayerFileCase {
  const char* what;
  void (*make)(const TempDir& dir, const std::string& one_record);
  int code;
  const char* local;   // the sysop's line
  const char* caller;  // sent to the caller
  bool plays;
};

class PlayerFileVisit : public VisitTest, public ::testing::WithParamInterface<PlayerFileCase> {};

TEST_P(PlayerFileVisit, ProblemsAreToldAndDecidedByTheGame) {
  const PlayerFileCase& c = GetParam();
  StorePlayer(0, "Tarn Hollow", 50000, 30, kTodayText);
  const std::string one_record = dir.Read("Vellora.Dat");
  std::filesystem::remove(dir.path() + "/Vellora.Dat");
  c.make(dir, one_record);
  const std::string file = dir.path() + "/Vellora.Dat";
  const auto size_before = std::filesystem::is_regular_file(file) ? std::filesystem::file_size(file) : 0;
  Types("Q");
  EXPECT_EQ(Visit(), c.code);
  EXPECT_NE(door.LocalText().find(c.local), std::string::npos) << door.LocalText();
  EXPECT_TRUE(SentHas(c.caller));
  EXPECT_EQ(SentHas("Play Vellora"), c.plays);
  if (!c.plays && size_before != 0) {
    EXPECT_EQ(std::filesystem::file_size(file), size_before);  // left as it was
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerFileVisit,
    ::testing::Values(
        PlayerFileCase{"directory",
                       [](const TempDir& d, const std::string&) { std::filesystem::create_directory(d.path() + "/Vellora.Dat"); },
                       1, "Run-time error: cannot open Vellora.Dat: Is a directory", kGameStopsText, false},
        PlayerFileCase{"full",
                       [](const TempDir& d, const std::string& one) {
                         d.Write("Vellora.Dat", one);
                         std::filesystem::resize_file(d.path() + "/Vellora.Dat", 32767u * kPlayerRecordSize);
                       },
                       0, "Vellora.Dat is full (32,767 records): a new caller was turned away",
                       "Sorry, the player file is full (32,767 players): no new players can join.", false}),
    [](const ::testing::TestParamInfo<PlayerFileCase>& info) { return std::string(info.param.what); });

// Stray bytes at the end of the player file get one line per run on the sysop's screen, and the
// caller plays on.
TEST_F(VisitTest, StrayBytesInThePlayerFileGetOneLinePerRun) {
  StorePlayer(0, "Tarn Hollow", 50000, 30, kTodayText);
  dir.Write("Vellora.Dat", dir.Read("Vellora.Dat") + std::string(20, '\x7F'));
  SetDataDir(dir.path());
  EXPECT_EQ(door.Run([] {
    TestDoor().caller.CallerName = "Haze";
    FindCaller(TestVisit());
    FindCaller(TestVisit());
  }),
            0);
  EXPECT_EQ(Count(door.LocalText(), "Vellora.Dat: the last 20 bytes are not a whole record and are ignored"), 1)
      << door.LocalText();
  EXPECT_EQ(TestVisit().records.Player.RecordNo, 1);
}

// A record that cannot be stored at the end of a visit stops the door with the run-time report.
TEST_F(VisitTest, ACallerRecordThatCannotBeWrittenIsARunTimeError) {
  StorePlayer(0, "Ada Lovelace", 500, 30, kTodayText);
  const std::string before = dir.Read("Vellora.Dat");
  SetDataDir(dir.path());
  const PlayerFindResult found = FindOrCreatePlayer("Ada Lovelace");
  KeepFoundPlayer(found, TestVisit().records);
  ASSERT_EQ(found.outcome, FindResult::kFound);
  TestVisit().records.Player.Cash = 1e300;  // beyond what the file's amounts hold
  EXPECT_EQ(door.Run([] { StoreCaller(TestVisit()); }), 1);
  EXPECT_EQ(TestDoor().last_report,
            "Run-time error: cannot write Vellora.Dat: the amount of cash is too large to be stored (floating-point "
            "overflow)");
  EXPECT_EQ(dir.Read("Vellora.Dat"), before);
}

}  // namespace

namespace {

// The shared directory goes away under a caller at the machine (a volume stopped, a disk gone): the
// sysop gets the report, and the caller one line before the goodbye, not a line that just closes.
TEST_F(VisitTest, TheDirectoryGoneStopsTheVisitWithALineForTheCaller) {
  StoreState(Settings(1000));
  StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
  bool gone = false;
  door.sim.SetCallerTerminal([&](std::string_view) {
    if (!gone && door.sim.SentToCaller().find("Current Cash") != std::string::npos) {
      gone = true;
      std::filesystem::remove_all(dir.path());
    }
    return std::string();
  });
  Types(" ");
  Types("P");
  Types(" ");
  Types("B10\r");
  Types("S");
  EXPECT_EQ(Visit(), 1);
  EXPECT_TRUE(gone);
  EXPECT_EQ(TestDoor().last_report.rfind("Run-time error: cannot ", 0), 0u) << TestDoor().last_report;
  const size_t told = Sent().find(kGameStopsText);
  ASSERT_NE(told, std::string::npos);
  EXPECT_NE(Sent().find("Thanks for playing Vellora!", told), std::string::npos) << "then the goodbye";
  VtermScreen end;
  ScreenBefore(&end);
  EXPECT_TRUE(end.Contains(kGameStopsText)) << end.Render();
}

}  // namespace
