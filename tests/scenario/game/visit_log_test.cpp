// The sysop's log of each visit: how it ended, what its spins did and the minutes it used.
#include <string>

#include "door/sysop_log.h"
#include "tests/scenario/game/visit_fixture.h"

namespace {

// One visit: the script queues its keys and events before the game starts. A null `left` marks a
// case whose closing line depends on the draws, so the test builds the expected text from the
// stored record.
struct LogCase {
  const char* name;
  void (*script)(SimPlatform& sim);
  const char* left;  // the closing line after the stamp
  int16_t minutes = 30;
};

constexpr uint8_t kF9 = 0x43;

// Only whole minutes are charged: HangUp drops the line after 150000 ms, two and a half minutes,
// which logs 2 used and 30 - 2 = 28 left.
const LogCase kCases[] = {
    {"Quit", [](SimPlatform& s) { s.CallerTypes(" qQ", 3000); },
     "Left: Ada Lovelace, quit; 0 spins (+$0); cash $1,000 -> $1,000; 0 minutes used, 30 left"},
    {"HangUp", [](SimPlatform& s) { s.CallerTypes(" "); s.DropCarrier(150000); },
     "Left: Ada Lovelace, hang-up; 0 spins (+$0); cash $1,000 -> $1,000; 2 minutes used, 28 left"},
    {"Idle", [](SimPlatform& s) { s.CallerTypes(" "); },
     "Left: Ada Lovelace, idle; 0 spins (+$0); cash $1,000 -> $1,000; 3 minutes used, 27 left"},
    {"F9", [](SimPlatform& s) { s.CallerTypes(" "); s.ExtendedKey(kF9, 70000); },
     "Left: Ada Lovelace, F9 (the sysop); 0 spins (+$0); cash $1,000 -> $1,000; 1 minute used, 29 left"},
    {"Time", [](SimPlatform& s) { s.CallerTypes(" "); },
     "Left: Ada Lovelace, out of time; 0 spins (+$0); cash $1,000 -> $1,000; 3 minutes used, 0 left", 3},
    // Two spins of $10 at the machine, then the caller hangs up.
    {"SpinsThenHangUp", [](SimPlatform& s) { s.CallerTypes(" PxB10\rSS"); s.DropCarrier(5000); }, nullptr},
};

class VisitLogTest : public VisitTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(VisitLogTest, EachVisitHasItsEntryAndItsEnding) {
  const LogCase& c = GetParam();
  // Dated today, so the stored minutes stand; an earlier date would bring the new day's 30 and
  // undo the 3 of the Time case.
  StorePlayer(0, "Ada Lovelace", 1000, c.minutes, kTodayText);
  StoreState(Settings(1000));
  c.script(door.sim);
  ASSERT_EQ(SysopLogOpen(dir.path() + "/vellora.log"), 0);
  EXPECT_EQ(Visit(), 0);
  SysopLogClose();
  const std::string log = dir.Read("vellora.log");
  // The last digit of the seconds is left open, so the entry may be stamped up to 12:00:09.
  EXPECT_NE(log.find("2026-12-20 12:00:0"), std::string::npos) << log;
  EXPECT_NE(log.find(" node 1: Entered: Ada Lovelace, cash $1,000, " + std::to_string(c.minutes) + " minutes left today\n"),
            std::string::npos)
      << log;
  // Cutting from "Left: " to the line's end drops the stamp, which differs from case to case.
  const size_t at = log.find("Left: ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string left = log.substr(at, log.find('\n', at) - at);
  if (c.left != nullptr) {
    EXPECT_EQ(left, c.left);
    return;
  }
  const PlayerRecord stored = StoredPlayers()[0];
  EXPECT_NE(left.find("hang-up; 2 spins ("), std::string::npos) << left;
  // A stored 1020 gives "+$20", 980 gives "-$20", and an unchanged 1000 gives "+$0".
  const std::string net = stored.Cash >= 1000 ? "+$" + std::to_string(static_cast<int>(stored.Cash) - 1000)
                                              : "-$" + std::to_string(1000 - static_cast<int>(stored.Cash));
  EXPECT_NE(left.find("spins (" + net + "); cash $1,000 -> $"), std::string::npos) << left << " stored " << stored.Cash;
}

// The names become part of the test names, so each must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Visit, VisitLogTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
