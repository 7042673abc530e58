// Whole visits from terminals of each kind that answer the door's question as real ones do (one
// that decodes UTF-8, one that shows code page 437, an ANSI.SYS screen) and from one that never
// answers. Each is held against a door told --charset=cp437 on a code page 437 terminal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/config.h"
#include "game/record_store.h"
#include "records/data_files.h"
#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/ansi_sys_screen.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

namespace {

enum class Term { kUtf8, kCp437, kAnsiSys, kSilent };

struct Played {
  std::string sent;
  CallerCharset charset = CallerCharset::kAuto;
};

// A first visit: the title, the main menu, the slot machine, and back to the board.
Played PlayVisit(CallerCharset wanted, Term term) {
  TestVisit().records = GameRecords{};
  TestVisit().notices = SysopNotices{};
  SetDataDir(".");
  TestVisit().play = PlayState{};
  TestVisit().random = GameRandom{};
  TempDir dir;
  DoorHarness door;
  door.sim.SetWallClock(kToday);
  WriteBoardFiles(dir, CallerSpec{});
  TestDoor().config.Charset = wanted;
  auto vt = std::make_shared<VtermScreen>();
  auto sys = std::make_shared<AnsiSysScreen>();
  switch (term) {
    case Term::kUtf8:
      door.sim.SetCallerTerminal([vt](std::string_view s) {
        vt->FeedUtf8(s);
        return vt->TakeReplies();
      });
      break;
    case Term::kCp437:
      door.sim.SetCallerTerminal([vt](std::string_view s) {
        vt->Feed(s);
        return vt->TakeReplies();
      });
      break;
    case Term::kAnsiSys:
      door.sim.SetCallerTerminal([sys](std::string_view s) {
        sys->Feed(s);
        return sys->TakeReplies();
      });
      break;
    case Term::kSilent:
      break;
  }
  door.sim.CallerTypes(" ");  // the title's pause
  door.sim.CallerTypes("P");  // main menu: play
  door.sim.CallerTypes(" ");  // the maximum-bet notice
  door.sim.CallerTypes("Q");  // leave the machine
  door.sim.CallerTypes("Q");  // quit to the board
  TestDoor().config.Args = {"door.cfg"};
  TestDoor().config.SeedGiven = true;
  TestDoor().config.Seed = 7;
  EXPECT_EQ(door.Run([] { RunGame(TestVisit()); }), 0);
  EXPECT_TRUE(door.sim.ScriptDone());
  return Played{door.sim.SentToCaller(), TestDoor().caller.Charset};
}

// What the caller had in front of them as each screen was cleared for the next, then at the end.
std::vector<std::string> Screens(const std::string& sent) {
  std::vector<std::string> out;
  for (size_t at = sent.find("\x1b[2J"); at != std::string::npos; at = sent.find("\x1b[2J", at + 1))
    out.push_back(sent.substr(0, at));
  out.push_back(sent);
  return out;
}

int WrongCells(const VtermScreen& got, const VtermScreen& want) {
  int wrong = 0;
  for (int row = 1; row <= want.rows(); ++row)
    for (int col = 1; col <= want.cols(); ++col) wrong += !(got.At(col, row) == want.At(col, row));
  return wrong;
}

const Played& Reference() {
  static const Played played = PlayVisit(CallerCharset::kCp437, Term::kSilent);
  return played;
}

// The bytes without the cursor-report questions that a terminal answering the probe is asked
// after screens and frames (they draw nothing).
std::string WithoutQuestions(std::string s) {
  for (size_t at; (at = s.find("\x1b[6n")) != std::string::npos;) s.erase(at, 4);
  return s;
}

TEST(CharsetVisit, AUtf8TerminalShowsEveryScreenAsACodePage437OneDoes) {
  const Played& want = Reference();
  const Played got = PlayVisit(CallerCharset::kAuto, Term::kUtf8);
  EXPECT_EQ(got.charset, CallerCharset::kUtf8);
  const std::vector<std::string> want_screens = Screens(want.sent), got_screens = Screens(got.sent);
  ASSERT_EQ(got_screens.size(), want_screens.size());
  ASSERT_GE(want_screens.size(), 6u) << "title, main menu, notice, machine, end of play";
  for (size_t k = 0; k < want_screens.size(); ++k) {
    VtermScreen utf8, cp437;
    utf8.FeedUtf8(got_screens[k]);
    cp437.Feed(want_screens[k]);
    EXPECT_EQ(WrongCells(utf8, cp437), 0) << "screen " << k << "\n" << utf8.Render() << "\nwanted\n" << cp437.Render();
    EXPECT_EQ(utf8.CursorCol(), cp437.CursorCol()) << k;
    EXPECT_EQ(utf8.CursorRow(), cp437.CursorRow()) << k;
  }
  // The same door told so gets the same bytes, without the question.
  const Played told = PlayVisit(CallerCharset::kUtf8, Term::kUtf8);
  EXPECT_EQ(told.charset, CallerCharset::kUtf8);
  const std::string body = WithoutQuestions(got.sent);
  ASSERT_GE(body.size(), told.sent.size());
  EXPECT_EQ(body.substr(body.size() - told.sent.size()), told.sent);
  EXPECT_EQ(told.sent.find("\x1b[6n"), std::string::npos);
}

TEST(CharsetVisit, ACodePage437CallerGetsTheSameBytesAfterTheQuestion) {
  const Played& want = Reference();
  struct Case {
    const char* name;
    Term term;
  } const cases[] = {{"cp437 terminal", Term::kCp437}, {"ANSI.SYS", Term::kAnsiSys}, {"never answers", Term::kSilent}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played got = PlayVisit(CallerCharset::kAuto, c.term);
    EXPECT_EQ(got.charset, CallerCharset::kCp437);
    const std::string body = WithoutQuestions(got.sent);
    ASSERT_GE(body.size(), want.sent.size());
    EXPECT_EQ(body.substr(body.size() - want.sent.size()), want.sent);
    const std::string question = got.sent.substr(0, got.sent.find(want.sent.substr(0, 24)));
    EXPECT_EQ(question.rfind("\x1b[6n", 0), 0u) << question;
    // A terminal that never answers is asked once and drawn nothing.
    if (c.term == Term::kSilent) {
      EXPECT_EQ(question, "\x1b[6n");
    }
  }
}

}  // namespace
