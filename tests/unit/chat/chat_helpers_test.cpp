// The chat's helpers on the simulated platform: word wrap of a split-screen row, scrolling of each
// half, the line chat's wrap, and asking the caller's terminal whether it speaks ANSI.
#include <gtest/gtest.h>

#include <string>

#include "door/caller_data.h"
#include "door/chat.h"
#include "door/output.h"
#include "door/serial.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

namespace {

int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

TEST(ChatWordWrap, CarriesThePartialWordToTheNextRow) {
  struct Case {
    std::string line;
    char ch;
    std::string carry;
    int erased;        // "\b \b" sent
    bool line_end;     // a word without a blank moves as it is
  } cases[] = {
      {std::string(70, 'x') + " abcdefgh", 'Z', "abcdefghZ", 9, false},
      {std::string(78, 'x') + " ", 'q', "q", 1, false},
      {"a" + std::string(77, 'x') + " ", 'q', "q", 1, false},
      {"a " + std::string(77, 'x'), 'y', std::string(77, 'x') + "y", 78, false},
      {std::string(79, 'x'), 'y', "y", 0, true},
      {std::string(30, 'x') + " " + std::string(48, 'y'), ' ', "", 0, false},
  };
  for (const Case& c : cases) {
    DoorHarness h(2400);
    ASSERT_EQ(c.line.size(), 79u);
    DoorWrite(TestDoor(), c.line);
    h.sim.ClearSent();
    SerialFlush(TestDoor());
    h.sim.ClearSent();
    std::string carry = "old";
    ChatWordWrap(TestDoor(), c.line, &carry, static_cast<uint8_t>(c.ch));
    SerialFlush(TestDoor());
    const std::string& sent = h.sim.SentToCaller();
    EXPECT_EQ(carry, c.carry) << c.line;
    EXPECT_EQ(Count(sent, "\b \b"), c.erased) << c.line;
    EXPECT_EQ(sent.find("\r\n") != std::string::npos, c.line_end) << c.line;
    if (c.erased > 0) {
      EXPECT_EQ(TestDoor().local.WhereX(), 80 - c.erased) << "back at the blank";
    }
  }
}

struct ScrollCase {
  ChatSide side;
  int top, kept_from, colour;
};

TEST(ChatScrollHalf, KeepsTheLastFourRowsOfTheHalfOnTopInItsColour) {
  for (const ScrollCase& c : {ScrollCase{ChatSide::kSysop, 1, 7, 15}, ScrollCase{ChatSide::kCaller, 12, 18, 11}}) {
    DoorHarness h(2400);
    VtermScreen caller;
    for (int row = c.top; row < c.top + 10; ++row) {
      DoorGotoXY(TestDoor(), 1, row);
      DoorSetColor(TestDoor(), row % 7 + 1, 0);  // colours the scroll must not keep
      DoorWrite(TestDoor(), "row " + std::to_string(row));
    }
    DoorGotoXY(TestDoor(), 1, 11);
    DoorWrite(TestDoor(), "separator");
    ChatScrollHalf(TestDoor(), c.side);
    SerialFlush(TestDoor());
    caller.Feed(h.sim.SentToCaller());
    for (int i = 0; i < 10; ++i) {
      const int row = c.top + i;
      const std::string want = i < 4 ? "row " + std::to_string(c.kept_from + i) : "";
      EXPECT_EQ(h.LocalRow(row), want) << "local row " << row;
      EXPECT_EQ(caller.RowText(row).substr(0, want.size() + 1), want + " ") << caller.Render();
      if (i < 4) {
        EXPECT_EQ(TestDoor().local.At(1, row).attr, c.colour);
        EXPECT_EQ(caller.At(1, row).fg, c.colour);
      }
    }
    EXPECT_EQ(h.LocalRow(11), "separator") << "the other half is untouched";
  }
}

TEST(ChatLineWrap, MovesTheLastWordWhenTheCursorIsInColumn80) {
  struct Case {
    std::string row;  // what is on the row; the cursor follows it
    char ch;
    std::string first_row, second_row;
  } cases[] = {
      {"short", 'x', "shortx", ""},
      {std::string(70, 'a') + " bcdefgh" + "i", 'j', std::string(70, 'a'), "bcdefghij"},
      {std::string(79, 'a'), 'b', std::string(79, 'a') + "b", ""},          // no blank: written as it is
      {" " + std::string(78, 'a'), 'b', " " + std::string(78, 'a') + "b", ""},  // column 1 does not count
  };
  for (const Case& c : cases) {
    DoorHarness h(2400);
    TestDoor().caller.AnsiEnabled = false;
    DoorWrite(TestDoor(), c.row);
    ChatLineWrap(TestDoor(), static_cast<uint8_t>(c.ch));
    EXPECT_EQ(h.LocalRow(1), c.first_row.substr(0, 80));
    if (c.first_row.size() > 80) {
      EXPECT_EQ(h.LocalRow(2), c.first_row.substr(80));
    } else {
      EXPECT_EQ(h.LocalRow(2), c.second_row) << c.row;
    }
  }
}

TEST(DetectAnsi, LocalCallerNeedsNoQuestion) {
  DoorHarness h(0);
  EXPECT_TRUE(DetectAnsi(TestDoor()));
  EXPECT_EQ(h.sim.SentToCaller(), "");
  EXPECT_EQ(h.sim.VirtualMs(), 0);
}

TEST(DetectAnsi, WaitsSixSecondsBelow2400AndThreeFrom2400) {
  struct Case {
    int32_t baud;
    int seconds;
  } cases[] = {{300, 6}, {1200, 6}, {2399, 6}, {2400, 3}, {14400, 3}, {57600, 3}};
  for (const Case& c : cases) {
    DoorHarness h(c.baud);
    EXPECT_FALSE(DetectAnsi(TestDoor())) << c.baud;
    // 18 PC ticks for each second asked.
    const int64_t expected = c.seconds * 18 * 10000 / 182;
    EXPECT_NEAR(h.sim.VirtualMs(), expected, 2) << c.baud;
    EXPECT_EQ(h.sim.SentToCaller(), "\x1b[6n\b \b\b \b\b \b\b \b");
  }
}

TEST(DetectAnsi, AnEscapeAnswerMeansAnsiAndTheReportIsSwallowed) {
  DoorHarness h(2400);
  h.sim.CallerBytes("typed ahead", 0);
  SerialPoll(TestDoor());
  h.sim.CallerBytes("\x1b", 400);
  h.sim.CallerTypes("[24;80R", 10);
  EXPECT_TRUE(DetectAnsi(TestDoor()));
  EXPECT_FALSE(SerialCharReady(TestDoor())) << "the report does not reach the chat";
  EXPECT_EQ(h.LocalRow(1), "") << "the request and its four erasers leave nothing locally";
}

TEST(DetectAnsi, AnyOtherAnswerMeansNoAnsi) {
  DoorHarness h(9600);
  h.sim.CallerBytes("^[[1;1R", 200);  // a terminal that prints what it got
  EXPECT_FALSE(DetectAnsi(TestDoor()));
}

TEST(DetectAnsi, ACallerCannotHoldTheDoorWithAnEndlessReport) {
  DoorHarness h(2400);
  h.sim.CallerBytes("\x1b", 100);
  for (int i = 0; i < 1000; ++i) h.sim.CallerBytes("9", 500);
  EXPECT_TRUE(DetectAnsi(TestDoor()));
  EXPECT_LE(h.sim.VirtualMs(), 100 + (kAnsiReportMaxBytes + 1) * 500);
  EXPECT_FALSE(h.sim.ScriptDone());
}

TEST(DetectAnsi, CarrierLostWhileWaitingEndsTheDoor) {
  DoorHarness h(2400);
  h.sim.DropCarrier(1000);
  bool returned = false;
  EXPECT_EQ(h.Run([&] {
    DetectAnsi(TestDoor());
    returned = true;
  }),
            0);
  EXPECT_FALSE(returned);
  EXPECT_LT(h.sim.VirtualMs(), 3000);
}

}  // namespace
