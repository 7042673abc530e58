// Whole chats on the simulated platform, started by F10 inside a wait for a key as the sysop would,
// with the caller's screen read through an independent terminal emulator.
#include <gtest/gtest.h>

#include <string>

#include "door/caller_data.h"
#include "door/chat.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "platform/key_decoder.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

namespace {

using pckey::kF6, pckey::kF10;
constexpr char kEsc = 27;

// What the caller's terminal shows after the bytes sent so far.
struct CallerView {
  explicit CallerView(const std::string& bytes) { vt.Feed(bytes); }
  // Strips trailing blanks alone, so expectations need no padding to 80 columns while leading
  // blanks still count. A blank row comes back as "".
  std::string Row(int row) const {
    std::string s = vt.RowText(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  VtermScreen vt;
};

// The bytes of the chat itself: what was sent before the screen was replayed at its end.
std::string BeforeReplay(const std::string& sent) {
  // The replay after the chat clears the screen first, so the last clear marks where the chat
  // ends, and an earlier one would stay in the result. Bytes without a clear are returned whole.
  const size_t at = sent.rfind("\x1b[2J");
  return at == std::string::npos ? sent : sent.substr(0, at);
}

// A test queues its input on the simulated platform first; it takes effect inside one DoorReadKey
// call, which runs the whole chat. Delays count from the event before, so the order in a script is
// the order in time.
class SplitChat : public ::testing::Test {
 protected:
  SplitChat() : h(14400) {}
  // F10 while the door waits for a key; the chat's script follows; `after` is read after it.
  void RunChat(const std::function<void()>& script) {
    h.sim.ExtendedKey(kF10, 100);
    script();
    // The sysop's ESC ends the chat, and the '!' after it must come back from the DoorReadKey that
    // F10 interrupted. A chat that ended too early would return a key of the script there instead.
    h.sim.Key(kEsc, 100);
    h.sim.Key('!', 100);
    EXPECT_EQ(DoorReadKey(TestDoor()), '!');
    EXPECT_FALSE(TestDoor().in_chat);
    // Flushed so that SentToCaller holds the whole output before a test cuts it up.
    SerialFlush(TestDoor());
  }
  std::string ChatBytes() const { return BeforeReplay(h.sim.SentToCaller()); }
  DoorHarness h;
};

TEST_F(SplitChat, DrawsTheSeparatorAndGivesEachSideItsHalfAndColour) {
  RunChat([&] {
    // The sides take turns, so " there" must join "Hello" although the caller wrote in between:
    // each half has to keep its own cursor.
    h.sim.Keys("Hello");
    h.sim.CallerTypes("Hi sysop");
    h.sim.Keys(" there");
  });
  CallerView v(ChatBytes());
  // 32 + 13 + 35 characters fill the 80 columns of row 11. substr counts from 0 and At from 1, so
  // offset 32 is column 33, the opening bracket, and column 35 is the C of Chat.
  EXPECT_EQ(v.Row(11).substr(0, 32), std::string(32, '\xCD'));
  EXPECT_EQ(v.Row(11).substr(32, 13), "[ Chat Mode ]");
  EXPECT_EQ(v.Row(11).substr(45), std::string(35, '\xCD'));
  EXPECT_EQ(v.vt.At(33, 11).fg, 14);
  EXPECT_EQ(v.vt.At(35, 11).fg, 10);
  EXPECT_EQ(v.Row(1).substr(0, 11), "Hello there");
  EXPECT_EQ(v.vt.At(1, 1).fg, 15);
  EXPECT_EQ(v.Row(12), "Hi sysop");
  EXPECT_EQ(v.vt.At(1, 12).fg, 11);
}

TEST_F(SplitChat, WrapsAtThe80thColumnMovingThePartialWord) {
  const std::string row = std::string(70, 'x') + " abcdefgh";  // 79 characters
  // The row fills columns 1 to 79 and the Z would be the 80th character, so the word begun after
  // the blank is taken off row 1 and set on row 2 with the Z behind it.
  RunChat([&] { h.sim.Keys(row + "Z"); });
  CallerView v(ChatBytes());
  EXPECT_EQ(v.Row(1), std::string(70, 'x'));
  EXPECT_EQ(v.Row(2), "abcdefghZ");
}

TEST_F(SplitChat, AWordWithoutABlankSimplyGoesOnOnTheNextRow) {
  // With 79 w and no blank there is no word to move: the row stays as it is and the y starts row
  // 13.
  RunChat([&] { h.sim.CallerTypes(std::string(79, 'w') + "yz"); });
  CallerView v(ChatBytes());
  EXPECT_EQ(v.Row(12), std::string(79, 'w'));
  EXPECT_EQ(v.Row(13), "yz");
}

TEST_F(SplitChat, ABlankInColumn79StartsANewRowUnwritten) {
  // The blank is the 79th character. It is used up by the row change, so the n stands in the first
  // column of row 2 with no blank before it.
  RunChat([&] { h.sim.Keys(std::string(78, 'm') + " n"); });
  CallerView v(ChatBytes());
  EXPECT_EQ(v.Row(1), std::string(78, 'm'));
  EXPECT_EQ(v.Row(2), "n");
}

TEST_F(SplitChat, EachHalfScrollsByKeepingItsLastFourRows) {
  RunChat([&] {
    // A half has ten rows. S10 fills the tenth, and the return after it scrolls: S7 to S10 move to
    // rows 1 to 4 and S11 lands on row 5. The last entry has no return, so nothing moves after it.
    for (int i = 1; i <= 11; ++i) {
      h.sim.Keys("S" + std::to_string(i) + (i < 11 ? "\r" : ""));
      h.sim.CallerTypes("C" + std::to_string(i) + (i < 11 ? "\r" : ""));
    }
  });
  CallerView v(ChatBytes());
  const char* sysop[] = {"S7", "S8", "S9", "S10", "S11", "", "", "", "", ""};
  const char* caller[] = {"C7", "C8", "C9", "C10", "C11", "", "", "", "", ""};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(v.Row(1 + i), sysop[i]) << "sysop row " << 1 + i << "\n" << v.vt.Render();
    EXPECT_EQ(v.Row(12 + i), caller[i]) << "caller row " << 12 + i << "\n" << v.vt.Render();
  }
  // Rows 3 and 14 hold S9 and C9, which the scroll moved, so moved rows must keep the colour of
  // their side.
  EXPECT_EQ(v.vt.At(1, 3).fg, 15);
  EXPECT_EQ(v.vt.At(1, 14).fg, 11);
  EXPECT_EQ(v.Row(11).substr(32, 13), "[ Chat Mode ]") << "the separator is never written over";
}

TEST_F(SplitChat, CtrlLIsIgnoredFromBothSides) {
  RunChat([&] {
    // The literal is in two parts because a hex escape takes in all hex digits that follow, and b,
    // like the d below, is one.
    h.sim.Keys("a\x0c" "b");
    h.sim.CallerTypes("c\x0c" "d");
  });
  const std::string chat = ChatBytes();
  EXPECT_EQ(chat.find('\x0c', 1), std::string::npos) << "only the opening form feed";
  CallerView v(chat);
  EXPECT_EQ(v.Row(1).substr(0, 2), "ab");
  EXPECT_EQ(v.Row(12), "cd");
}

TEST_F(SplitChat, TheCallersEscapeDoesNotEndTheChat) {
  RunChat([&] {
    // An ESC taken for the sysop's would leave "still here" as keys for the game, and RunChat
    // would get 's' instead of '!'.
    h.sim.CallerBytes(std::string(1, kEsc));
    h.sim.Keys("still here");
  });
  CallerView v(ChatBytes());
  EXPECT_EQ(v.Row(1).substr(0, 10), "still here");
}

TEST_F(SplitChat, TheCallersCursorKeysWriteNothingInTheirHalf) {
  RunChat([&] {
    h.sim.CallerTypes("a");
    // Three forms of sequence arrive together here and the next one is split over several reads,
    // so a half-read sequence must be remembered from one read to the next.
    h.sim.CallerBytes("\x1b[A\x1b[1;5D\x1bOB");  // one read
    h.sim.CallerTypes("\x1b[C");                   // a byte at a time
    h.sim.CallerTypes("b");
  });
  CallerView v(ChatBytes());
  EXPECT_EQ(v.Row(12), "ab") << v.vt.Render();
}

TEST_F(SplitChat, ACallersByteAfterASysopFunctionKeyStaysTheCallers) {
  const int16_t before = TestDoor().caller.TimeAllowed;
  RunChat([&] {
    // F6 is handled inside DoorReadKey and gives the chat no key, so the same call goes on to the
    // caller's ESC. The chat has to go by the source of that byte, not by the key before it.
    h.sim.ExtendedKey(kF6);
    h.sim.CallerBytes(std::string(1, kEsc));  // read by the same DoorReadKey as the F6
    h.sim.CallerTypes("x");
    h.sim.Keys("go on");
  });
  EXPECT_EQ(TestDoor().caller.TimeAllowed, before - 5) << "F6 still takes five minutes during the chat";
  CallerView v(ChatBytes());
  EXPECT_EQ(v.Row(1).substr(0, 5), "go on") << "the chat did not end on the caller's ESC";
}

TEST_F(SplitChat, F10DuringTheChatDoesNothing) {
  RunChat([&] {
    h.sim.ExtendedKey(kF10);
    h.sim.Keys("k");
  });
  const std::string chat = ChatBytes();
  // Searched without the brackets, as those have a colour of their own and colour codes come
  // between them and the words.
  size_t first = chat.find(" Chat Mode ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(chat.find(" Chat Mode ", first + 1), std::string::npos);
  EXPECT_EQ(CallerView(chat).Row(1).substr(0, 1), "k");
}

TEST_F(SplitChat, EscapeEndsItAndTheScreenFromBeforeIsSentAgain) {
  DoorClearScreen(TestDoor());
  DoorGotoXY(TestDoor(), 5, 5);
  DoorSetColor(TestDoor(), 14, 1);
  DoorWrite(TestDoor(), "Before the chat");
  DoorGotoXY(TestDoor(), 10, 20);
  DoorSetColor(TestDoor(), 12, 0);
  const int fg = DoorForeground(TestDoor());
  RunChat([&] { h.sim.Keys("bye"); });
  // All the bytes are fed here, not ChatBytes, because the replay itself is under test.
  CallerView v(h.sim.SentToCaller());
  EXPECT_EQ(v.Row(5), "    Before the chat");
  EXPECT_EQ(v.vt.At(5, 5).fg, 14);
  EXPECT_EQ(v.vt.At(5, 5).bg, 1);
  EXPECT_EQ(v.Row(1), "") << "the chat is gone";
  EXPECT_EQ(v.vt.CursorCol(), 10);
  EXPECT_EQ(v.vt.CursorRow(), 20);
  EXPECT_EQ(h.LocalRow(5), "    Before the chat");
  EXPECT_EQ(DoorForeground(TestDoor()), fg);
  EXPECT_EQ(TestDoor().local.WhereX(), 10);
  EXPECT_EQ(TestDoor().local.WhereY(), 20);
}

TEST_F(SplitChat, ACallerWhoHangsUpEndsTheDoorWithTheCarrierMessage) {
  h.sim.ExtendedKey(kF10, 100);
  h.sim.Keys("hello?");
  h.sim.DropCarrier(5000);
  // RunChat does not fit here: the door ends inside DoorReadKey, and Run turns that ending into an
  // exit code.
  const int code = h.Run([] { DoorReadKey(TestDoor()); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(h.LocalText().find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
  EXPECT_LT(h.sim.VirtualMs(), 10000) << "noticed at once, not after the idle limit";
}

TEST(SplitChatDetected, ACallerWithoutAnsiInTheDropFileWhoseTerminalAnswersGetsTheSplitScreen) {
  DoorHarness h(2400);
  TestDoor().caller.AnsiEnabled = false;
  h.sim.ExtendedKey(kF10, 100);
  // This cursor position report answers the door's question to the terminal, which is asked
  // because the caller data denies ANSI. The answer alone decides for the split screen.
  h.sim.CallerBytes("\x1b[1;1R", 200);
  h.sim.Keys("ok", 1500);  // after the report has been swallowed
  h.sim.Key(kEsc);
  h.sim.Key('!');
  EXPECT_EQ(DoorReadKey(TestDoor()), '!');
  SerialFlush(TestDoor());
  const std::string& sent = h.sim.SentToCaller();
  EXPECT_NE(sent.find("[ Chat Mode ]"), std::string::npos) << "colours and moves are left out";
  EXPECT_EQ(sent.find("Chat mode entered"), std::string::npos);
}

class LineChat : public ::testing::Test {
 protected:
  // With ANSI off the door asks the terminal first. The tests of this fixture send no answer, so
  // their keys are held back for 7000 ms, until the line chat has begun.
  LineChat() : h(1200) { TestDoor().caller.AnsiEnabled = false; }
  DoorHarness h;
};

TEST_F(LineChat, RunsWhenTheTerminalDoesNotAnswerAndEndsWithTheReplay) {
  h.sim.ExtendedKey(kF10, 100);
  h.sim.Keys("Hi\r", 7000);  // after the six seconds of the ANSI question
  h.sim.CallerTypes("Hey\r");
  h.sim.Key(kEsc);
  h.sim.Key('!');
  EXPECT_EQ(DoorReadKey(TestDoor()), '!');
  SerialFlush(TestDoor());
  const std::string& sent = h.sim.SentToCaller();
  const size_t entered = sent.find("Chat mode entered..........");
  const size_t ended = sent.find("Chat mode ended..........");
  ASSERT_NE(entered, std::string::npos);
  ASSERT_NE(ended, std::string::npos);
  const std::string chat = sent.substr(entered, ended - entered);
  EXPECT_NE(chat.find("Hi\r\n\r\nHey\r\n\r\n"), std::string::npos) << "CR is two line ends";
  EXPECT_EQ(chat.find('\x1b'), std::string::npos) << "no colours without ANSI";
  // The closing notice is 25 characters long, so the substring starts right behind it, and a form
  // feed at offset 2 leaves room for one CR and LF.
  EXPECT_EQ(sent.substr(ended + 25).find('\f'), 2u) << "the replay clears with a form feed";
  EXPECT_FALSE(TestDoor().in_chat);
}

TEST_F(LineChat, WrapsTheLastWordAtColumn80) {
  h.sim.ExtendedKey(kF10, 100);
  h.sim.Keys(std::string(70, 'a') + " bcdefghij", 7000);
  h.sim.Key(kEsc);
  h.sim.Key('!');
  EXPECT_EQ(DoorReadKey(TestDoor()), '!');
  SerialFlush(TestDoor());
  const std::string& sent = h.sim.SentToCaller();
  // The letters b to i end in column 79 and j would be the 80th character. Eight groups of
  // backspace, blank, backspace wipe those eight letters, then the whole word is sent again on the
  // next line with its j.
  EXPECT_NE(sent.find(std::string(70, 'a') + " bcdefgh" + "i" + "\b \b\b \b\b \b\b \b\b \b\b \b\b \b\b \b" + " \r\nbcdefghij"),
            std::string::npos);
}

TEST_F(LineChat, CtrlLReachesTheCallerAsAFormFeed) {
  h.sim.ExtendedKey(kF10, 100);
  h.sim.Keys("junk", 7000);
  h.sim.Key('\x0c');
  h.sim.Keys("clean");
  h.sim.Key(kEsc);
  h.sim.Key('!');
  EXPECT_EQ(DoorReadKey(TestDoor()), '!');
  SerialFlush(TestDoor());
  // Unlike in the split screen, the form feed is passed on, and "clean" follows it directly with
  // nothing in between.
  EXPECT_NE(h.sim.SentToCaller().find("junk\x0c" "clean"), std::string::npos);
}

TEST_F(LineChat, ALostCarrierEndsTheDoorAtOnceWithoutAMessage) {
  h.sim.ExtendedKey(kF10, 100);
  h.sim.Keys("x", 7000);
  h.sim.DropCarrier(3000);
  const int code = h.Run([] { DoorReadKey(TestDoor()); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.LocalText().find("Loss of Carrier"), std::string::npos);
  // The bound covers the 7100 ms before the x and the 3000 ms after it, and lies far below the
  // idle limit of 183 seconds.
  EXPECT_LT(h.sim.VirtualMs(), 12000);
}

}  // namespace
