// The waits of the door: idle limit, time limit, carrier, and the sysop's keys, in virtual time.
#include <gtest/gtest.h>

#include "door/caller_data.h"
#include "door/caller_reports.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/status_line.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

namespace {

// Drives the door's key wait, the sysop's function keys and the status line in virtual time, so
// limits of several minutes are checked to the millisecond without real waiting. A test queues
// keys, caller bytes or a carrier drop on the harness, then calls DoorReadKey, which returns a key
// or ends the door. Where an ending is expected, the call is made inside Run, which returns the
// exit code. The delay of a queued key counts from the key before it, and a harness built with
// rate 0 stands for a local caller. The constants are PC scan codes, as an extended key delivers
// them.
constexpr uint8_t kF6 = 0x40, kF7 = 0x41, kF9 = 0x43, kHome = 0x47, kUp = 0x48;

TEST(DoorReadKey, AWaitingKeyIsReturnedAtOnceAfterTheStatusLine) {
  DoorHarness h(0);
  TestDoor().caller.CallerName = "Al Bundy";
  TestDoor().caller.TimeAllowed = 0;  // the time test is never reached when a key waits
  h.sim.Key('x', 0);
  // Polls once so that the queued key has arrived before the read begins.
  h.sim.KeyWaiting();
  EXPECT_EQ(DoorReadKey(TestDoor()), 'x');
  EXPECT_EQ(h.LocalRow(24).substr(0, 10), " Al Bundy ");
}

// The terminal's answer to a cursor-report question says the caller has what was sent before it;
// it is never a key, even split across reads or with keys around it.
TEST(DoorReadKey, ACursorReportIsAnAnswerNeverAKey) {
  DoorHarness h(2400);
  // Marks the terminal as one that answers cursor reports, so the door has reason to ask.
  TestDoor().reports.answers = true;
  DoorWrite(TestDoor(), "a screen");
  DoorPresent(TestDoor());
  EXPECT_FALSE(DoorCallerHasAll(TestDoor())) << "nothing is known yet";
  // The question may still be waiting in the output buffer; it must be pushed out before the sent
  // bytes are searched.
  SerialFlush(TestDoor());
  EXPECT_NE(h.sim.SentToCaller().find("\x1b[6n"), std::string::npos) << "the caller is asked";
  // The report comes in two pieces 100 ms apart. The read has to hold the first piece back rather
  // than return its Escape as a key, and then drop the whole report, so the first key returned is
  // the 'k' behind it.
  h.sim.CallerBytes("\x1b[12;", 0);
  h.sim.CallerBytes("40Rk", 100);
  EXPECT_EQ(DoorReadKey(TestDoor()), 'k');
  EXPECT_TRUE(DoorCallerHasAll(TestDoor())) << "the answer told what the caller has";
  h.sim.CallerBytes("\x1b[1;1Rx", 0);  // an answer nobody asked for
  EXPECT_EQ(DoorReadKey(TestDoor()), 'x');
}

TEST(DoorReadKey, IdleLimitIsThreePeriodsOf61Seconds) {
  DoorHarness h(0);
  const int code = h.Run([] { DoorReadKey(TestDoor()); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.sim.VirtualMs(), 3 * 61000 + 1000 + 2000) << "three periods, the pause, the closing banner";
  EXPECT_NE(h.LocalText().find("Keyboard input time has expired!"), std::string::npos);
  // About three minutes pass in at most 12 waits, which a loop polling at short intervals would
  // far exceed.
  EXPECT_LE(h.sim.WaitCalls(), 12) << "the wait sleeps until the next thing to do";
}

// With no minutes left the door ends before any waiting, so the clock shows just the pause of 1000
// ms and the closing banner's 2000 ms.
TEST(DoorReadKey, TimeLimitStrikesAtTheFirstPassWhenNoneIsLeft) {
  DoorHarness h(2400);
  TestDoor().caller.TimeAllowed = 0;
  const int code = h.Run([] { DoorReadKey(TestDoor()); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.sim.VirtualMs(), 1000 + 2000);
  // On the line below the door's window, in yellow, during the pause after it.
  ASSERT_FALSE(h.sim.SentAtDelays().empty());
  // Replays only the bytes sent before the first delay, since the closing banner that follows
  // could change the row being checked.
  VtermScreen vt;
  vt.Feed(h.sim.SentToCaller().substr(0, h.sim.SentAtDelays()[0]));
  EXPECT_EQ(vt.RowText(24).substr(0, 29), "Sorry, your time has expired!") << vt.Render();
  EXPECT_EQ(vt.At(1, 24).fg, 14);
}

// The keys arrive at 50 and 100 seconds, so the third read begins with 20 seconds left. The limit
// strikes at 120000 ms, well before the idle limit, and the pause of 1000 ms and the banner's 2000
// ms follow.
TEST(DoorReadKey, TimeRunsOutWhileWaiting) {
  DoorHarness h(0);
  TestDoor().caller.TimeAllowed = 2;
  h.sim.Key('a', 50000);
  h.sim.Key('b', 50000);
  const int code = h.Run([] {
    EXPECT_EQ(DoorReadKey(TestDoor()), 'a');
    EXPECT_EQ(DoorReadKey(TestDoor()), 'b');
    DoorReadKey(TestDoor());
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.sim.VirtualMs(), 121000 + 2000);
  EXPECT_NE(h.LocalText().find("Sorry, your time has expired!"), std::string::npos);
}

// With the line gone there is nobody to read a message, so neither the pause nor the banner delay
// may run; the notice is for the local screen.
TEST(DoorReadKey, LostCarrierEndsAtOnceWithoutThePause) {
  DoorHarness h(2400);
  h.sim.DropCarrier(0);
  h.sim.KeyWaiting();
  const int code = h.Run([] { DoorReadKey(TestDoor()); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(h.LocalText().find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
  EXPECT_EQ(h.sim.DelayTotalMs(), 0);
}

// The clock stops at exactly 30000 ms: the wait ends at the drop itself, not at the end of an idle
// period, and no delay follows.
TEST(DoorReadKey, CarrierLostWhileWaitingEndsTheWait) {
  DoorHarness h(2400);
  h.sim.DropCarrier(30000);
  const int code = h.Run([] { DoorReadKey(TestDoor()); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.sim.VirtualMs(), 30000);
}

TEST(DoorReadKey, ADeadLineDoesNotCutTheWaitShort) {
  // As on Linux: a hung-up line brings nothing, so the wait sleeps to its timeout. A local
  // caller never looks at the line and still ends by the idle limit.
  DoorHarness h(2400);
  h.sim.DropCarrier(0);
  h.sim.KeyWaiting();
  const int64_t before = h.sim.VirtualMs();
  Plat().WaitForInput(5000, SerialLine(TestDoor()));
  EXPECT_EQ(h.sim.VirtualMs() - before, 5000);

  // The carrier is dropped here too, but at rate 0 it must not end the door.
  DoorHarness local(0);
  local.sim.DropCarrier(0);
  EXPECT_EQ(local.Run([] { DoorReadKey(TestDoor()); }), 0);
  EXPECT_NE(local.LocalText().find("Keyboard input time has expired!"), std::string::npos);
}

// F6 takes five minutes and F7 gives five, so 30 becomes 25, 20 and then 25. The delays add up to
// 180100 ms. The last wait begins at 120100 ms, two full minutes in, which is why the status line
// shows 25 - 2 = 23.
TEST(SysopKeys, F6AndF7ChangeTheTimeAndRestartTheIdleCount) {
  DoorHarness h(0);
  TestDoor().caller.TimeAllowed = 30;
  h.sim.ExtendedKey(kF6, 60000);
  h.sim.ExtendedKey(kF6, 60000);
  h.sim.ExtendedKey(kF7, 100);
  h.sim.Key('z', 60000);
  EXPECT_EQ(DoorReadKey(TestDoor()), 'z');
  EXPECT_EQ(TestDoor().caller.TimeAllowed, 25);
  EXPECT_EQ(h.sim.VirtualMs(), 180100) << "no idle ending: each key restarts the count";
  EXPECT_EQ(h.LocalRow(25).substr(65), "Time Left : 23") << "drawn when the last wait began";
}

// Home switches the status rows to the help page, and a second Home switches them back. Neither
// Home nor the arrow is returned, so each read yields the plain key queued after them.
TEST(SysopKeys, HomeTwiceReturnsToTheCallerPageAndArrowsAreSwallowed) {
  DoorHarness h(0);
  TestDoor().caller.CallerName = "Al";
  h.sim.ExtendedKey(kHome);
  h.sim.ExtendedKey(kUp);
  h.sim.Key('q');
  EXPECT_EQ(DoorReadKey(TestDoor()), 'q');
  EXPECT_EQ(h.LocalRow(24), " [F6] Take 5 Minutes         [ALT]+[D] Drop To DOS              [F9] Quit Door");
  EXPECT_EQ(h.LocalRow(25), " [F7] Give 5 Minutes         [F10] Chat Mode                    Charset: CP437");
  h.sim.ExtendedKey(kHome);
  h.sim.Key('r');
  EXPECT_EQ(DoorReadKey(TestDoor()), 'r');
  EXPECT_EQ(h.LocalRow(24).substr(0, 4), " Al ");
}

TEST(SysopKeys, F9EndsTheDoorAtOnce) {
  DoorHarness h(0);
  h.sim.ExtendedKey(kF9);
  const int code = h.Run([] {
    DoorReadKey(TestDoor());
    // Reached only if DoorReadKey returns; ending the door must leave the body from inside the
    // call.
    ADD_FAILURE() << "F9 must end the door";
  });
  EXPECT_EQ(code, 0);
}

TEST(SysopKeys, CallerBytesAreNeverSysopKeys) {
  DoorHarness h(2400);
  // The length is given because the string starts with a zero byte and would otherwise be empty.
  // From the local keyboard this pair would be F9; from the caller it is two separate keys.
  h.sim.CallerBytes(std::string("\0\x43", 2));
  EXPECT_EQ(DoorReadKey(TestDoor()), 0);
  EXPECT_EQ(DoorReadKey(TestDoor()), 0x43);
}

TEST(SysopKeys, AltDRunsTheShellAndReplaysTheScreen) {
  DoorHarness h(2400);
  DoorWrite(TestDoor(), "\x1b[5;10HHello");
  // Forgets the first drawing, so the checks below see only what was sent because of the shell.
  h.sim.ClearSent();
  h.sim.ExtendedKey(0x20);
  h.sim.Key('k');
  EXPECT_EQ(DoorReadKey(TestDoor()), 'k');
  EXPECT_EQ(h.sim.ShellRuns(), 1);
  const std::string& sent = h.sim.SentToCaller();
  EXPECT_NE(sent.find("Your sysop has dropped to DOS....."), std::string::npos);
  EXPECT_NE(sent.find("\x1b[2J"), std::string::npos);
  // "Hello" started at column 10 and is five long, so the cursor must be put back at column 15
  // after the screen is redrawn.
  EXPECT_TRUE(sent.ends_with("\x1b[5;15H"));
  EXPECT_EQ(h.LocalRow(5), "         Hello");
}

struct StatusCase {
  int baud;
  const char* text;
  // Counted from 1, while find() counts from 0; hence the subtraction in the check.
  int column;
};

// The text starts at 55 less half its length, rounded down: "(300)" has 5 characters and starts at
// 55 - 2 = 53, "(LOCAL)" has 7 and starts at 55 - 3 = 52.
TEST(StatusLine, RateCentredOnColumn55AndTimesRightAligned) {
  const StatusCase cases[] = {{0, "(LOCAL)", 52}, {14400, "(14400)", 52}, {300, "(300)", 53}, {2400, "(2400)", 52}};
  for (const StatusCase& c : cases) {
    DoorHarness h(c.baud);
    TestDoor().caller.TimeAllowed = 128;
    TestDoor().caller.SecurityLevel = 20;
    // Just past five minutes, so the time on reads 5 and the time left 128 - 5 = 123.
    h.sim.DelayMs(5 * 60000 + 1);
    DoorStatusLine(TestDoor(), true);
    const std::string row2 = h.LocalRow(25);
    EXPECT_EQ(row2.find(c.text), static_cast<size_t>(c.column - 1)) << row2;
    EXPECT_EQ(row2.substr(0, 19), " Security Level: 20");
    EXPECT_EQ(row2.substr(32, 15), "[HOME] For Help");
    EXPECT_EQ(row2.substr(65), "Time Left :123");
    EXPECT_EQ(h.LocalRow(24).substr(65), "Time On  :   5");
    EXPECT_EQ(TestDoor().local.At(66, 24).attr, 0x70);
  }
}

// The time left starts at column 66, so "Time Left :1440" with its 15 characters ends in column 80
// of the last row. Going on from there would scroll the name off row 24, hence the check of that
// row each time.
TEST(StatusLine, FourDigitTimesNeverScrollTheStatusRows) {
  // A board may give a sysop 1440 minutes; F7 can push any caller past 999.
  DoorHarness h(0);
  TestDoor().caller.CallerName = "Al";
  TestDoor().caller.TimeAllowed = 1440;
  // Covers both a full redraw and an update over what is already there.
  for (bool clear : {true, false}) {
    DoorStatusLine(TestDoor(), clear);
    EXPECT_EQ(h.LocalRow(24).substr(0, 4), " Al ") << clear;
    EXPECT_EQ(h.LocalRow(25).substr(0, 15), " Security Level") << clear;
    EXPECT_EQ(h.LocalRow(25).substr(65), "Time Left :1440") << clear;
  }
  TestDoor().caller.TimeAllowed = -1000;  // F6 without bounds: the text is cut at the screen's edge
  DoorStatusLine(TestDoor(), true);
  EXPECT_EQ(h.LocalRow(24).substr(0, 4), " Al ");
  // The full text would be 16 characters; the last zero of -1000 is cut off.
  EXPECT_EQ(h.LocalRow(25).substr(65), "Time Left :-100");
  EXPECT_EQ(TestDoor().local.Bells(), 0u);
}

// The status rows lie outside the door's window, so drawing them has to move window, cursor and
// colour and put all three back, or the game's next output would land in the wrong place. Yellow
// on blue, 14 on 1, is 0x1E.
TEST(StatusLine, LeavesCursorAttributeAndWindowAsTheyWere) {
  DoorHarness h(0);
  DoorSetColor(TestDoor(), 14, 1);
  DoorGotoXY(TestDoor(), 7, 9);
  DoorStatusLine(TestDoor(), true);
  EXPECT_EQ(TestDoor().local.WhereX(), 7);
  EXPECT_EQ(TestDoor().local.WhereY(), 9);
  EXPECT_EQ(TestDoor().local.Attr(), 0x1E);
  EXPECT_EQ(TestDoor().local.WindowBottom(), 23);
}

// Giving up is reported as -1, a little before the full 3000 ms. In the second call the byte comes
// after 500 ms and is returned as its value, 27 for Escape.
TEST(WaitRemoteByte, GivesUpAfterAboutTheSecondsAsked) {
  DoorHarness h(2400);
  EXPECT_EQ(WaitRemoteByte(TestDoor(), 3), -1);
  EXPECT_NEAR(h.sim.VirtualMs(), 2967, 5);
  h.sim.CallerBytes("\x1b", 500);
  EXPECT_EQ(WaitRemoteByte(TestDoor(), 3), 27);
}

}  // namespace
