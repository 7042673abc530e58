// The question to the caller's terminal at the start of a visit: what it leaves on the caller's
// screen, what the caller typed meanwhile, and how long it waits for a terminal that never answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "door/caller_data.h"
#include "door/charset_choice.h"
#include "door/charset_line.h"
#include "door/serial.h"
#include "tests/support/ansi_sys_screen.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

namespace {

std::string Received() {
  std::string out;
  while (SerialCharReady(TestDoor())) out.push_back(static_cast<char>(SerialReadByte(TestDoor())));
  return out;
}

// A board's last words on the caller's screen, in its colours, leaving the cursor at (col, row),
// after its text.
std::string BoardScreen(int col, int row) {
  return "\x1b[0;1;36;44m\x1b[2J\x1b[HWelcome to the Lounge\r\n" + std::string(76, '.') + "\x1b[" +
         std::to_string(row) + ";" + std::to_string(col) + "H";
}

// What a person sees of a cell: a blank shows only its background.
bool LooksAlike(const VtCell& a, const VtCell& b) {
  if (a.ch != b.ch || a.bg != b.bg) return false;
  return a.ch == ' ' || a == b;
}

TEST(CharsetQuestion, LeavesTheCallersScreenAsItWas) {
  struct Where {
    int col, row;
  } const places[] = {{1, 3}, {23, 1}, {79, 2}, {80, 2}, {80, 25}};
  for (const bool utf8 : {true, false}) {
    for (const Where& w : places) {
      SCOPED_TRACE(std::string(utf8 ? "UTF-8" : "CP437") + " at " + std::to_string(w.col) + "," + std::to_string(w.row));
      DoorHarness h(2400);
      auto term = std::make_shared<VtermScreen>();
      VtermScreen before;
      const std::string board = BoardScreen(w.col, w.row);
      utf8 ? term->FeedUtf8(board) : term->Feed(board);
      utf8 ? before.FeedUtf8(board) : before.Feed(board);
      h.sim.SetCallerTerminal([term, utf8](std::string_view s) {
        utf8 ? term->FeedUtf8(s) : term->Feed(s);
        return term->TakeReplies();
      });
      EXPECT_EQ(DoorChooseCallerCharset(TestDoor(), CallerCharset::kAuto, true),
                utf8 ? CallerCharset::kUtf8 : CallerCharset::kCp437);
      for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) ASSERT_TRUE(LooksAlike(term->At(col, row), before.At(col, row))) << col << "," << row;
      EXPECT_EQ(term->CursorCol(), w.col);
      EXPECT_EQ(term->CursorRow(), w.row);
      EXPECT_LT(h.sim.VirtualMs(), 100) << "an answering terminal is not waited on";
    }
  }
  // ANSI.SYS wraps at once after column 80: the test character is still drawn inside the row.
  DoorHarness h(2400);
  auto sys = std::make_shared<AnsiSysScreen>();
  sys->Feed(BoardScreen(80, 25));
  const AnsiSysScreen before = *sys;
  h.sim.SetCallerTerminal([sys](std::string_view s) {
    sys->Feed(s);
    return sys->TakeReplies();
  });
  EXPECT_EQ(DoorChooseCallerCharset(TestDoor(), CallerCharset::kAuto, true), CallerCharset::kCp437);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(sys->At(col, row).ch, before.At(col, row).ch) << col << "," << row;
      ASSERT_EQ(sys->At(col, row).attr, before.At(col, row).attr) << col << "," << row;
    }
  EXPECT_EQ(sys->CursorCol(), 80);
  EXPECT_EQ(sys->CursorRow(), 25);
}

TEST(CharsetQuestion, KeepsWhatTheCallerTypedMeanwhile) {
  struct Case {
    const char* name;
    bool utf8;
    std::string typed_before;  // sent with the terminal's first answer, ahead of it
    std::string typed_after;   // and with its second
    std::string keys;          // what the game then reads
  } const cases[] = {
      {"UTF-8", true, "a\xC3", "\xA9\x1b[A", "a\x82\x1b[A"},  // a character cut by a report
      {"code page 437", false, "\x82q", "\r", "\x82q\r"},
      {"a report's look-alike", false, "\x1b[2", "x", "\x1b[2x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h(2400);
    auto term = std::make_shared<VtermScreen>();
    auto answers = std::make_shared<int>(0);
    h.sim.SetCallerTerminal([term, c, answers](std::string_view s) {
      c.utf8 ? term->FeedUtf8(s) : term->Feed(s);
      const std::string reply = term->TakeReplies();
      if (reply.empty()) return reply;
      return (++*answers == 1 ? c.typed_before : c.typed_after) + reply;
    });
    EXPECT_EQ(DoorChooseCallerCharset(TestDoor(), CallerCharset::kAuto, true),
              c.utf8 ? CallerCharset::kUtf8 : CallerCharset::kCp437);
    EXPECT_EQ(Received(), c.keys);
  }
}

TEST(CharsetQuestion, ATerminalThatNeverAnswersIsWaitedOnForASecond) {
  struct Case {
    const char* name;
    std::string typed;  // what the caller sends instead
    bool sysop_key;
  } const cases[] = {
      {"nothing", "", false},
      {"keys", "yes\r", false},
      {"half a report", "\x1b[12;", false},
      {"a sysop's key waiting", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h(2400);
    if (!c.typed.empty()) h.sim.CallerBytes(c.typed, 200);
    if (c.sysop_key) h.sim.Key('x', 10);
    EXPECT_EQ(DoorChooseCallerCharset(TestDoor(), CallerCharset::kAuto, true), CallerCharset::kCp437);
    EXPECT_EQ(h.sim.SentToCaller(), "\x1b[6n");
    EXPECT_GE(h.sim.VirtualMs(), kCharsetQuestionMs);
    EXPECT_LE(h.sim.VirtualMs(), kCharsetQuestionMs + 50);
    EXPECT_EQ(Received(), c.typed);
    EXPECT_EQ(h.sim.KeyWaiting(), c.sysop_key) << "the sysop's key stays for the door";
  }
}

TEST(CharsetQuestion, ACallerWhoHangsUpIsNotWaitedOn) {
  DoorHarness h(2400);
  h.sim.DropCarrier(300);
  EXPECT_EQ(DoorChooseCallerCharset(TestDoor(), CallerCharset::kAuto, true), CallerCharset::kCp437);
  EXPECT_LT(h.sim.VirtualMs(), kCharsetQuestionMs) << "the question ends with the carrier";
}

// A distant or slow link: the terminal answers each question late. The second question has its own
// second once the first was answered; a terminal that stops answering is given up after it.
TEST(CharsetQuestion, ASlowTerminalGetsItsOwnTimeForEachAnswer) {
  struct Case {
    const char* name;
    int64_t first_ms, second_ms;  // how long each answer takes; -1: never comes
    CallerCharset got;
  } const cases[] = {
      {"six tenths each", 600, 600, CallerCharset::kUtf8},
      {"nine tenths each", 900, 900, CallerCharset::kUtf8},
      {"the second never", 600, -1, CallerCharset::kCp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h(2400);
    auto term = std::make_shared<VtermScreen>();
    auto answers = std::make_shared<int>(0);
    SimPlatform* sim = &h.sim;
    h.sim.SetCallerTerminal([term, c, answers, sim](std::string_view s) {
      term->FeedUtf8(s);
      const std::string reply = term->TakeReplies();
      const int64_t after = reply.empty() ? -1 : ++*answers == 1 ? c.first_ms : c.second_ms;
      if (after >= 0) sim->CallerBytes(reply, after);
      return std::string();
    });
    EXPECT_EQ(DoorChooseCallerCharset(TestDoor(), CallerCharset::kAuto, true), c.got);
    EXPECT_EQ(*answers, 2) << "both questions asked";
    const int64_t waited = c.first_ms + (c.second_ms >= 0 ? c.second_ms : kCharsetQuestionMs);
    EXPECT_GE(h.sim.VirtualMs(), waited);
    EXPECT_LE(h.sim.VirtualMs(), waited + 50);
    EXPECT_EQ(Received(), "");
  }
}

TEST(CharsetQuestion, OnlyAutoAsksAndOnlyAnAnsiCallerOnALine) {
  struct Case {
    CallerCharset wanted;
    bool ask;
    int baud;
    CallerCharset got;
  } const cases[] = {
      {CallerCharset::kUtf8, true, 2400, CallerCharset::kUtf8},
      {CallerCharset::kCp437, true, 2400, CallerCharset::kCp437},
      {CallerCharset::kAuto, false, 2400, CallerCharset::kCp437},  // no ANSI: nothing is sent
      {CallerCharset::kAuto, true, 0, CallerCharset::kCp437},      // a local caller has no line
      {CallerCharset::kUtf8, true, 0, CallerCharset::kCp437},
  };
  for (const Case& c : cases) {
    DoorHarness h(c.baud);
    auto term = std::make_shared<VtermScreen>();
    h.sim.SetCallerTerminal([term](std::string_view s) {
      term->FeedUtf8(s);
      return term->TakeReplies();
    });
    EXPECT_EQ(DoorChooseCallerCharset(TestDoor(), c.wanted, c.ask), c.got)
        << CallerCharsetName(c.wanted) << " " << c.baud;
    EXPECT_EQ(h.sim.SentToCaller(), "");
    EXPECT_EQ(h.sim.VirtualMs(), 0);
    if (c.baud != 0) {
      auto* line = dynamic_cast<CharsetLine*>(SerialLine(TestDoor()));
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->Utf8(), c.got == CallerCharset::kUtf8);
    }
  }
}

}  // namespace
