#include "termutil/prompts.h"

#include <gtest/gtest.h>

#include "door/caller_data.h"
#include "door/input.h"
#include "door/output.h"
#include "tests/support/door_harness.h"

namespace {

std::string Sent(DoorHarness& h) {
  DoorPresent();
  std::string s = h.sim.SentToCaller();
  h.sim.ClearSent();
  return s;
}

TEST(RepeatChar, WritesOneMoreThanTheCount) {
  DoorHarness h(2400);
  RepeatChar(' ', 0);
  EXPECT_EQ(Sent(h), " ");
  RepeatChar(' ', -1);
  EXPECT_EQ(Sent(h), "");
  RepeatChar(0xC4, 78);
  EXPECT_EQ(Sent(h), std::string(79, '\xC4'));
}

TEST(MenuChoice, UpperCasesAndIgnoresOtherKeysSilently) {
  DoorHarness h(2400);
  h.sim.CallerTypes("x\rq?");
  EXPECT_EQ(MenuChoice("HYQ?"), 'Q');
  EXPECT_EQ(MenuChoice("HYQ?"), '?');
  EXPECT_EQ(Sent(h), "");
}

TEST(ReadLine, EditsWithinTheLimit) {
  DoorHarness h(2400);
  std::string s;
  h.sim.CallerTypes("12345\r");
  ReadLine(s, 4);
  EXPECT_EQ(s, "1234");
  EXPECT_EQ(Sent(h), "1234\x1b[0;37;40m\r\n\x1b[0;37;40m");

  h.sim.CallerTypes("\b12\x18" "ab\x0e");
  ReadLine(s, 10);
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(Sent(h).substr(0, 8), "12\b \b\b \b");

  // Many of today's terminals send DEL for the backspace key.
  h.sim.CallerTypes("ab\x7f\r");
  ReadLine(s, 10);
  EXPECT_EQ(s, "a");
  EXPECT_EQ(Sent(h).substr(0, 5), "ab\b \b");
}

TEST(DoorReadNumber, EchoesAndParses) {
  DoorHarness h(2400);
  h.sim.CallerTypes("12\b5\r");
  EXPECT_EQ(DoorReadNumber(), 15);
  EXPECT_EQ(Sent(h).substr(0, 6), "12\b \b5") << "the erased character is blanked on the caller's screen";
  h.sim.CallerTypes("\b-7\r$FF\rabc\r12 \r");
  EXPECT_EQ(DoorReadNumber(), -7);
  EXPECT_EQ(DoorReadNumber(), 255);
  EXPECT_EQ(DoorReadNumber(), 0);
  EXPECT_EQ(DoorReadNumber(), 0);
  EXPECT_EQ(Sent(h).substr(0, 2), "-7") << "backspace on an empty line echoes nothing";
  // DEL, the backspace key of many of today's terminals, edits like BS: the value is what was shown.
  h.sim.CallerTypes("12\x7f" "5\r\x7f" "3\r");
  EXPECT_EQ(DoorReadNumber(), 15);
  EXPECT_EQ(DoorReadNumber(), 3);
  EXPECT_EQ(Sent(h).substr(0, 6), "12\b \b5");
}

TEST(PausePrompt, AnimatesUntilAKeyAndReturnsToWhereItStarted) {
  DoorHarness h(2400);
  DoorGotoXY(34, 22);
  Sent(h);
  h.sim.CallerBytes("k", 1000);
  PausePrompt();
  const std::string sent = Sent(h);
  // Drawn once, then frames of one move, colour runs and five letters.
  EXPECT_EQ(sent.rfind("\x1b[0;31;40m[\x1b[0;1;37;40m\xFE\x1b[0;31;40m] \x1b[0;1;35;40mPAUSE", 0), 0u);
  EXPECT_NE(sent.find("\x1b[22;38H\x1b[0;1;34;40mp\x1b[0;34;40mAUSE"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[22;38H\x1b[0;34;40mP\x1b[0;1;34;40ma\x1b[0;34;40mUSE"), std::string::npos);
  EXPECT_TRUE(sent.ends_with("\x1b[22;34H"));
  EXPECT_EQ(LocalScreen().WhereX(), 34);
  // The key arrived after 1 s; the prompt tests once per 800 ms cycle.
  EXPECT_EQ(h.sim.VirtualMs(), 1600);
  EXPECT_TRUE(h.sim.ScriptDone());
}

TEST(PausePrompt, DropsLocalTypeAheadButNotTheCallers) {
  DoorHarness h(2400);
  h.sim.Key('a', 0);
  h.sim.CallerBytes("b", 5000);
  PausePrompt();
  EXPECT_GE(h.sim.VirtualMs(), 5000);
}

TEST(PausePrompt, EndsTheDoorWhenIdle) {
  DoorHarness h(0);
  const int code = h.Run([] { PausePrompt(); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(h.LocalText().find("Keyboard input time has expired!"), std::string::npos);
  EXPECT_GE(h.sim.VirtualMs(), 183000);
  EXPECT_LT(h.sim.VirtualMs(), 190000);
}

TEST(PausePrompt, EndsTheDoorWhenTheCarrierDrops) {
  DoorHarness h(2400);
  h.sim.DropCarrier(3000);
  const int code = h.Run([] { PausePrompt(); });
  EXPECT_EQ(code, 0);
  EXPECT_LT(h.sim.VirtualMs(), 5000);
}

TEST(GreyAndPlainPause, ColoursAndText) {
  DoorHarness h(2400);
  h.sim.CallerBytes("k", 100);
  GreyPausePrompt();
  const std::string grey = Sent(h);
  EXPECT_EQ(grey.rfind("\x1b[0;30;47m[\x1b[0;31;47m\xFE\x1b[0;30;47m] \x1b[0;30;47mPAUSE", 0), 0u);
  h.sim.CallerBytes("k", 100);
  PlainPause();
  EXPECT_EQ(Sent(h), "[ ] PAUSE [ ]");
}

}  // namespace
