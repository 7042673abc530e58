// What a remote caller's visit looks like around the line: the rate on the sysop's status line,
// and the screen sent to the caller again after the sysop's DOS shell.
#include <gtest/gtest.h>

#include <string>

#include "door/caller_data.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/status_line.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

namespace {

// The text starts at column 55 minus half its length, rounded down: "(300)" has 5 characters and
// starts at 53, "(115200)" has 8 and starts at 51.
TEST(RemoteStatusLine, TheRateIsCentredOnColumn55) {
  struct Case {
    int32_t baud;
    const char* text;
    int col;
  } cases[] = {{300, "(300)", 53}, {2400, "(2400)", 52}, {14400, "(14400)", 52}, {115200, "(115200)", 51}};
  for (const Case& c : cases) {
    DoorHarness h(c.baud);
    DoorStatusLine(TestDoor(), true);
    const std::string row = h.LocalRow(25);
    // find counts from 0 while the columns in the table count from 1.
    EXPECT_EQ(row.find(c.text), static_cast<size_t>(c.col - 1)) << row;
    EXPECT_EQ(h.sim.SentToCaller().find(c.text), std::string::npos) << "the caller never sees the status line";
  }
}

TEST(RemoteDosShell, TheScreenIsSentToTheCallerAgainAfterTheShell) {
  DoorHarness h(2400);
  DoorClearScreen(TestDoor());
  DoorGotoXY(TestDoor(), 3, 4);
  DoorSetColor(TestDoor(), 11, 0);
  DoorWrite(TestDoor(), "Spin the reels");
  h.sim.ExtendedKey(0x20, 100);  // Alt+D
  h.sim.Key('!', 100);
  // The shell runs inside this wait, which then goes on and returns the next key.
  EXPECT_EQ(DoorReadKey(TestDoor()), '!');
  SerialFlush(TestDoor());
  EXPECT_EQ(h.sim.ShellRuns(), 1);
  const std::string& sent = h.sim.SentToCaller();
  const size_t notice = sent.find("Your sysop has dropped to DOS.....");
  ASSERT_NE(notice, std::string::npos);
  // The emulator gets only the bytes from the notice on. The text drawn before the shell is left
  // out, so finding it on row 4 at column 3 with its colour proves that it was sent a second time.
  const std::string after = sent.substr(notice);
  VtermScreen caller;
  caller.Feed(after);
  // Offset 2 is column 3, where the text was written.
  EXPECT_EQ(caller.RowText(4).substr(2, 14), "Spin the reels") << caller.Render();
  EXPECT_EQ(caller.At(3, 4).fg, 11);
  EXPECT_FALSE(caller.Contains("dropped to DOS")) << "the notice is cleared by the replay";
}

}  // namespace
