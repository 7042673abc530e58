#include "door/output.h"

#include <gtest/gtest.h>

#include "door/caller_data.h"
#include "door/ending.h"
#include "door/screen_rects.h"
#include "door/serial.h"
#include "platform/key_decoder.h"
#include "tests/support/ansi_sys_screen.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"

namespace {

TEST(CombinedOutput, GotoXYSendsRowFirstAndNothingWithoutAnsi) {
  DoorHarness h(2400);
  DoorGotoXY(TestDoor(), 5, 20);
  EXPECT_EQ(h.sim.SentToCaller(), "");  // gathered until the next wait
  DoorPresent(TestDoor());
  EXPECT_EQ(h.sim.SentToCaller(), "\x1b[20;5H");
  EXPECT_EQ(TestDoor().local.WhereX(), 5);
  EXPECT_EQ(TestDoor().local.WhereY(), 20);
  h.sim.ClearSent();
  TestDoor().caller.AnsiEnabled = false;
  DoorGotoXY(TestDoor(), 9, 9);
  DoorSetColor(TestDoor(), 12, 8);
  DoorPresent(TestDoor());
  EXPECT_EQ(h.sim.SentToCaller(), "");
  EXPECT_EQ(TestDoor().local.WhereX(), 5);
  EXPECT_EQ(TestDoor().local.Attr(), 7);
}

TEST(CombinedOutput, SetColorBlinkingBackground) {
  DoorHarness h(2400);
  DoorSetColor(TestDoor(), 12, 8);
  DoorPresent(TestDoor());
  EXPECT_EQ(h.sim.SentToCaller(), "\x1b[0;5;1;31;40m");
  EXPECT_EQ(TestDoor().local.Attr(), 0x8C);
}

TEST(CombinedOutput, WriteLnSendsLineEndInGreyAndRestoresColour) {
  DoorHarness h(2400);
  DoorSetColor(TestDoor(), 14, 1);
  DoorPresent(TestDoor());
  h.sim.ClearSent();
  DoorWriteLn(TestDoor(), "x");
  DoorPresent(TestDoor());
  EXPECT_EQ(h.sim.SentToCaller(), "x\x1b[0;37;40m\r\n\x1b[0;1;33;44m");
  EXPECT_EQ(TestDoor().local.Attr(), 0x1E);
}

TEST(CombinedOutput, ClearScreenHomesBothSidesAndRedrawsTheStatusLine) {
  for (const bool ansi : {true, false}) {
    DoorHarness h(2400);
    TestDoor().caller.AnsiEnabled = ansi;
    TestDoor().caller.CallerName = "Al";
    DoorWrite(TestDoor(), "\x1b[9;9Hxyz");
    DoorClearScreen(TestDoor());
    DoorPresent(TestDoor());
    EXPECT_EQ(h.sim.SentToCaller(), ansi ? "\x1b[9;9Hxyz\x1b[2J\x1b[H" : "\x1b[9;9Hxyz\f") << ansi;
    EXPECT_EQ(h.LocalRow(9), "") << ansi;
    EXPECT_EQ(TestDoor().local.WhereX(), 1);
    EXPECT_EQ(TestDoor().local.WhereY(), 1);
    EXPECT_EQ(h.LocalRow(24).substr(0, 4), " Al ") << "the status line is drawn, not sent";
  }
}

TEST(CombinedOutput, LocalCallerSendsNothing) {
  DoorHarness h(0);
  DoorWriteLn(TestDoor(), "hello");
  DoorPresent(TestDoor());
  EXPECT_EQ(h.sim.SentToCaller(), "");
  EXPECT_EQ(h.LocalRow(1), "hello");
}

TEST(CombinedOutput, ReplayScreenRedrawsBothSidesWithoutTheLastTwoCells) {
  DoorHarness h(2400);
  DoorSetColor(TestDoor(), 14, 0);
  DoorWrite(TestDoor(), "\x1b[23;1H");
  DoorWrite(TestDoor(), std::string(79, 'q'));  // leaves the cursor on column 80 of row 23
  DoorGotoXY(TestDoor(), 1, 1);
  DoorSetColor(TestDoor(), 10, 1);
  DoorWrite(TestDoor(), "Hi");
  const Screen::Image saved = TestDoor().local.Save();
  DoorClearScreen(TestDoor());
  DoorPresent(TestDoor());
  ReplayScreen(TestDoor(), saved, 3, 1, 10, 1);
  DoorPresent(TestDoor());
  AnsiSysScreen t;
  t.Feed(h.sim.SentToCaller());
  EXPECT_EQ(t.At(1, 1).ch, 'H');
  EXPECT_EQ(t.At(1, 1).attr, 0x1A);
  EXPECT_EQ(t.At(3, 1).attr & 0x70, 0x00) << "the cells as saved";
  EXPECT_EQ(t.At(78, 23).ch, 'q');
  EXPECT_EQ(t.At(79, 23).ch, ' ');
  EXPECT_EQ(t.At(79, 23).attr & 0x70, 0x10) << "the last two cells are left as cleared, in the colour set first";
  EXPECT_EQ(t.CursorCol(), 3);
  EXPECT_EQ(t.CursorRow(), 1);
  EXPECT_EQ(TestDoor().local.At(1, 1).ch, 'H');
  EXPECT_EQ(TestDoor().local.At(78, 23).ch, 'q');
  EXPECT_EQ(TestDoor().local.At(2, 24).attr, 0x70) << "status line redrawn, not replayed";
}

TEST(ScreenRect, SaveAndRestoreARectangle) {
  DoorHarness h(0);
  DoorWrite(TestDoor(), "\x1b[2;3HAB");
  uint8_t buf[8];
  SaveScreenRect(TestDoor(), 3, 2, 4, 2, buf);
  EXPECT_EQ(buf[0], 'A');
  EXPECT_EQ(buf[2], 'B');
  buf[0] = 'Z';
  RestoreScreenRect(TestDoor(), 3, 2, 4, 2, buf);
  EXPECT_EQ(TestDoor().local.At(3, 2).ch, 'Z');
}

}  // namespace

namespace {

// Without a local console the sysop's lines are a board's log: one line each on standard error.
TEST(SysopLines, WithoutAConsoleEachLineAlsoGoesToStandardError) {
  const struct {
    bool console;
    std::string written;
    std::string logged;
  } cases[] = {
      {false, "\a\a\xFE ERROR: gone!\r\n", "vellora: ERROR: gone!\n"},          // bells and the square off
      {false, "Stats.Dat: cannot read\r\nsecond\r\n", "vellora: Stats.Dat: cannot read\nvellora: second\n"},
      {false, "ab\b\bname: Fran\x87ois\r\n", "vellora: name: Fran\xC3\xA7ois\n"},  // code page 437 to UTF-8
      {false, "\r\n", ""},                                                       // nothing to log
      {true, "\xFE ERROR: gone!\r\n", ""},                                       // the sysop sees the screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    DoorHarness h;
    h.sim.SetHasKeyboard(c.console);
    testing::internal::CaptureStderr();
    LocalConsoleWrite(TestDoor(), c.written);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged);
  }
}

}  // namespace

namespace {

// Frames of an animation on a line that cannot keep up: none is queued behind the backlog, and the
// next wait sends the last one's difference, so the caller ends on the screen the sysop has.
TEST(DoorEndFrame, ALineThatCannotCarryAFrameGetsOnlyTheLastOnesDifference) {
  DoorHarness h(2400);
  SerialSetParams(TestDoor(), 2400, 8, 0, 1);
  DoorSetColor(TestDoor(), 7, 0);
  DoorClearScreen(TestDoor());
  DoorPresent(TestDoor());
  const auto frame = [](const char* text) {
    DoorBeginUpdate(TestDoor());
    DoorGotoXY(TestDoor(), 10, 5);
    DoorWrite(TestDoor(), text);
    DoorEndFrame(TestDoor(), 100);
  };
  frame("one");
  DoorPresentForPause(TestDoor());
  const size_t after_one = h.sim.SentToCaller().size();
  EXPECT_NE(h.sim.SentToCaller().find("one"), std::string::npos) << "an idle line takes a frame";
  // A backlog of a second at 240 bytes a second: the next frames wait, and are replaced.
  h.sim.SetLineStalled(true);
  DoorWrite(TestDoor(), std::string(240, 'x'));
  DoorPresentForPause(TestDoor());
  ASSERT_GT(SerialQueuedMs(TestDoor()), 100);
  const size_t queued = SerialQueuedBytes(TestDoor());
  frame("two");
  frame("won");
  EXPECT_EQ(SerialQueuedBytes(TestDoor()), queued) << "nothing queued behind the backlog";
  EXPECT_EQ(TestDoor().local.At(10, 5).ch, 'w') << "the sysop sees every frame";
  h.sim.SetLineStalled(false);
  DoorPresent(TestDoor());
  const std::string later = h.sim.SentToCaller().substr(after_one);
  EXPECT_EQ(later.find("two"), std::string::npos) << "a frame not sent is never sent";
  AnsiSysScreen t;
  t.Feed(h.sim.SentToCaller());
  EXPECT_EQ(std::string({static_cast<char>(t.At(10, 5).ch), static_cast<char>(t.At(11, 5).ch),
                         static_cast<char>(t.At(12, 5).ch)}),
            "won");
}

}  // namespace

namespace {

// A sequence written in two pieces still reaches the caller whole.
TEST(CombinedOutput, ASequenceSplitAcrossWritesIsSentWhole) {
  DoorHarness h(2400);
  DoorSetColor(TestDoor(), 7, 0);
  DoorClearScreen(TestDoor());
  DoorGotoXY(TestDoor(), 5, 5);
  DoorPresent(TestDoor());  // the caller's cursor is there: a difference of the first piece is short
  DoorWrite(TestDoor(), "ab\x1b[");
  DoorWrite(TestDoor(), "1;33mcd");
  DoorPresent(TestDoor());
  AnsiSysScreen t;
  t.Feed(h.sim.SentToCaller());
  EXPECT_EQ(t.At(5, 5).ch, 'a');
  EXPECT_EQ(t.At(7, 5).ch, 'c');
  EXPECT_EQ(t.At(7, 5).attr, 0x0E);
  EXPECT_EQ(TestDoor().local.At(7, 5).ch, 'c');
}

}  // namespace

namespace {

// Closing an update sends nothing: a screen past what the queue holds goes out at the next
// present, where the sysop's F9, served while the line takes it, ends the door as a throw from an
// ordinary call (from a destructor it would end the program in std::terminate).
TEST(DoorUpdate, ClosingSendsNothingSoAnF9WhileSendingEndsTheDoorFromTheNextPresent) {
  DoorHarness h(2400);
  SerialSetParams(TestDoor(), 2400, 8, 0, 1);
  h.sim.SetLineStalled(true);
  h.sim.ExtendedKey(pckey::kF9, 0);
  const size_t before = h.sim.SentToCaller().size() + SerialQueuedBytes(TestDoor());
  {
    DoorUpdate update(TestDoor());
    DoorWrite(TestDoor(), std::string(70000, 'x'));
  }
  EXPECT_EQ(h.sim.SentToCaller().size() + SerialQueuedBytes(TestDoor()), before) << "sent as the update closed";
  EXPECT_THROW(DoorPresent(TestDoor()), ProgramEnd);
}

}  // namespace
