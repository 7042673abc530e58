#include "termutil/prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/input.h"
#include "door/output.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

namespace {

std::string Sent(DoorHarness& h) {
  DoorPresent(TestDoor());
  std::string s = h.sim.SentToCaller();
  h.sim.ClearSent();
  return s;
}

TEST(RepeatChar, WritesOneMoreThanTheCount) {
  DoorHarness h(2400);
  RepeatChar(TestDoor(), ' ', 0);
  EXPECT_EQ(Sent(h), " ");
  RepeatChar(TestDoor(), ' ', -1);
  EXPECT_EQ(Sent(h), "");
  RepeatChar(TestDoor(), 0xC4, 78);
  EXPECT_EQ(Sent(h), std::string(79, '\xC4'));
}

TEST(MenuChoice, UpperCasesAndIgnoresOtherKeysSilently) {
  DoorHarness h(2400);
  h.sim.CallerTypes("x\rq?");
  EXPECT_EQ(MenuChoice(TestDoor(), "HYQ?"), 'Q');
  EXPECT_EQ(MenuChoice(TestDoor(), "HYQ?"), '?');
  EXPECT_EQ(Sent(h), "");
}

TEST(ReadLine, EditsWithinTheLimit) {
  DoorHarness h(2400);
  std::string s;
  h.sim.CallerTypes("12345\r");
  ReadLine(TestDoor(), s, 4);
  EXPECT_EQ(s, "1234");
  EXPECT_EQ(Sent(h), "1234\x1b[0;37;40m\r\n\x1b[0;37;40m");

  h.sim.CallerTypes("\b12\x18" "ab\x0e");
  ReadLine(TestDoor(), s, 10);
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(Sent(h).substr(0, 8), "12\b \b\b \b");

  // Many of today's terminals send DEL for the backspace key.
  h.sim.CallerTypes("ab\x7f\r");
  ReadLine(TestDoor(), s, 10);
  EXPECT_EQ(s, "a");
  EXPECT_EQ(Sent(h).substr(0, 5), "ab\b \b");
}

TEST(DoorReadNumber, EchoesAndParses) {
  DoorHarness h(2400);
  h.sim.CallerTypes("12\b5\r");
  EXPECT_EQ(DoorReadNumber(TestDoor()), 15);
  EXPECT_EQ(Sent(h).substr(0, 6), "12\b \b5") << "the erased character is blanked on the caller's screen";
  h.sim.CallerTypes("\b-7\r$FF\rabc\r12 \r");
  EXPECT_EQ(DoorReadNumber(TestDoor()), -7);
  EXPECT_EQ(DoorReadNumber(TestDoor()), 255);
  EXPECT_EQ(DoorReadNumber(TestDoor()), 0);
  EXPECT_EQ(DoorReadNumber(TestDoor()), 0);
  EXPECT_EQ(Sent(h).substr(0, 2), "-7") << "backspace on an empty line echoes nothing";
  // DEL, the backspace key of many of today's terminals, edits like BS: the value is what was shown.
  h.sim.CallerTypes("12\x7f" "5\r\x7f" "3\r");
  EXPECT_EQ(DoorReadNumber(TestDoor()), 15);
  EXPECT_EQ(DoorReadNumber(TestDoor()), 3);
  EXPECT_EQ(Sent(h).substr(0, 6), "12\b \b5");
}

// The caller's screen after everything sent up to `end`: row `row` from column `col`, `n` cells
// as text, and the colour of each.
struct Seen {
  std::string text;
  std::vector<int> fg;
};
Seen CallerRow(const std::string& sent, size_t end, int col, int row, int n, VtermScreen* vt = nullptr) {
  VtermScreen own;
  VtermScreen& t = vt != nullptr ? *vt : own;
  t.Feed(std::string_view(sent).substr(0, end));
  Seen s;
  for (int c = col; c < col + n; ++c) {
    s.text += static_cast<char>(t.At(c, row).ch);
    s.fg.push_back(t.At(c, row).fg);
  }
  return s;
}

TEST(PausePrompt, AnimatesUntilAKeyAndReturnsToWhereItStarted) {
  DoorHarness h(2400);
  DoorGotoXY(TestDoor(), 34, 22);
  Sent(h);
  h.sim.CallerBytes("k", 1000);
  const size_t before = h.sim.SentToCaller().size();
  PausePrompt(TestDoor());
  DoorPresent(TestDoor());
  // The caller's cursor was at the prompt's place before it began.
  const std::string start = "\x1b[22;34H";
  const std::string sent = start + h.sim.SentToCaller();
  std::vector<size_t> marks = h.sim.SentAtDelays();
  for (size_t& m : marks) m += start.size();
  ASSERT_EQ(marks.size(), 16u) << "two cycles of eight frames";
  // Each frame on the caller's screen: the word with one letter in lower case, in light blue, the
  // others in blue; the brackets and squares as drawn first.
  const char* const kWords[8] = {"pAUSE", "PaUSE", "PAuSE", "PAUsE", "PAUSe", "PAUsE", "PAuSE", "PaUSE"};
  size_t largest = 0;
  for (size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const Seen s = CallerRow(sent, marks[i], 34, 22, 13);
    EXPECT_EQ(s.text, std::string("[\xFE] ") + kWords[i % 8] + " [\xFE]");
    EXPECT_EQ(s.fg[0], 4);
    EXPECT_EQ(s.fg[1], 15);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(s.fg[4 + k], kWords[i % 8][k] >= 'a' ? 9 : 1);
    // Between frames the cursor stands after the word, as the letters written leave it.
    VtermScreen at;
    at.Feed(std::string_view(sent).substr(0, marks[i]));
    EXPECT_EQ(at.CursorCol(), 34 + 4 + 5);
    EXPECT_EQ(at.CursorRow(), 22);
    if (i > 0) largest = std::max(largest, marks[i] - marks[i - 1]);
  }
  // The two letters that change, their colours, and the moves there and back after the word.
  EXPECT_LE(largest, 21u) << "a frame sends only the letters that change";
  EXPECT_GT(marks[0], before + start.size());
  // Afterwards the cursor is back where the prompt started, on both sides.
  VtermScreen vt;
  CallerRow(sent, sent.size(), 1, 1, 1, &vt);
  EXPECT_EQ(vt.CursorCol(), 34);
  EXPECT_EQ(vt.CursorRow(), 22);
  EXPECT_EQ(TestDoor().local.WhereX(), 34);
  // The key arrived after 1 s; the prompt tests once per 800 ms cycle.
  EXPECT_EQ(h.sim.VirtualMs(), 1600);
  EXPECT_TRUE(h.sim.ScriptDone());
}

TEST(PausePrompt, DropsLocalTypeAheadButNotTheCallers) {
  DoorHarness h(2400);
  h.sim.Key('a', 0);
  h.sim.CallerBytes("b", 5000);
  PausePrompt(TestDoor());
  EXPECT_GE(h.sim.VirtualMs(), 5000);
}

TEST(PausePrompt, EndsTheDoorWhenIdle) {
  DoorHarness h(0);
  const int code = h.Run([] { PausePrompt(TestDoor()); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(h.LocalText().find("Keyboard input time has expired!"), std::string::npos);
  EXPECT_GE(h.sim.VirtualMs(), 183000);
  EXPECT_LT(h.sim.VirtualMs(), 190000);
}

TEST(PausePrompt, EndsTheDoorWhenTheCarrierDrops) {
  DoorHarness h(2400);
  h.sim.DropCarrier(3000);
  const int code = h.Run([] { PausePrompt(TestDoor()); });
  EXPECT_EQ(code, 0);
  EXPECT_LT(h.sim.VirtualMs(), 5000);
}

TEST(GreyAndPlainPause, ColoursAndText) {
  DoorHarness h(2400);
  h.sim.CallerBytes("k", 100);
  GreyPausePrompt(TestDoor());
  const std::string grey = Sent(h);
  EXPECT_EQ(grey.rfind("\x1b[0;30;47m[\x1b[0;31;47m\xFE\x1b[0;30;47m] \x1b[0;30;47mPAUSE", 0), 0u);
  h.sim.CallerBytes("k", 100);
  PlainPause(TestDoor());
  EXPECT_EQ(Sent(h), "[ ] PAUSE [ ]");
}

}  // namespace
