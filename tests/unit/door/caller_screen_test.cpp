// The model of the caller's screen against two independent terminals of the two kinds (libvterm
// wraps at the next character, the ANSI.SYS-style one at once after column 80): whatever the model
// claims to know of a cell, the cursor or the colour holds on both, after any stream of the bytes
// a door sends. And the difference encoder: what it sends makes both terminals show the target.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "door/caller_screen.h"
#include "door/screen_diff.h"
#include "platform/ansi_interpreter.h"
#include "tests/support/ansi_sys_screen.h"
#include "tests/support/caller_screen_check.h"
#include "tests/support/door_bytes.h"
#include "tests/support/vterm_screen.h"

namespace {

uint8_t AttrOf(const VtCell& c) {
  return static_cast<uint8_t>((c.fg & 15) | (c.bg & 7) << 4 | (c.blink ? 0x80 : 0));
}

// Where the terminals differ from what the model knows; empty when they agree.
std::string Disagreement(const CallerScreen& m, const AnsiSysScreen& dos, const VtermScreen& vt) {
  for (int row = 1; row <= CallerScreen::kRows; ++row)
    for (int col = 1; col <= CallerScreen::kCols; ++col) {
      const CallerCell& k = m.At(col, row);
      if (!k.known) continue;
      const CallerCell d{dos.At(col, row).ch, dos.At(col, row).attr, true};
      const CallerCell v{vt.At(col, row).ch, AttrOf(vt.At(col, row)), true};
      if (!CallerCellsLookAlike(k, d) || !CallerCellsLookAlike(k, v))
        return "cell " + std::to_string(col) + "," + std::to_string(row) + ": model " + std::to_string(k.ch) + "/" +
               std::to_string(k.attr) + ", immediate " + std::to_string(d.ch) + "/" + std::to_string(d.attr) +
               ", deferred " + std::to_string(v.ch) + "/" + std::to_string(v.attr);
    }
  if (m.CursorKnown() && !m.WrapPending()) {
    if (dos.CursorCol() != m.Col() || dos.CursorRow() != m.Row() || vt.CursorCol() != m.Col() ||
        vt.CursorRow() != m.Row())
      return "cursor: model " + std::to_string(m.Col()) + "," + std::to_string(m.Row()) + ", immediate " +
             std::to_string(dos.CursorCol()) + "," + std::to_string(dos.CursorRow()) + ", deferred " +
             std::to_string(vt.CursorCol()) + "," + std::to_string(vt.CursorRow());
  }
  if (m.AttrInForce() >= 0 && dos.Attr() != m.AttrInForce())
    return "colour: model " + std::to_string(m.AttrInForce()) + ", immediate " + std::to_string(dos.Attr());
  return "";
}

struct Three {
  CallerScreen model;
  AnsiSysScreen dos;
  VtermScreen vt{80, 25};
  void Feed(const std::string& s) {
    model.Feed(s);
    dos.Feed(s);
    vt.Feed(s);
  }
};

TEST(CallerScreen, KnowsOnlyWhatBothKindsOfTerminalShow) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 300; ++round) {
    Three t;
    t.Feed("\x1b[0m\x1b[2J\x1b[H");
    const auto next = [&] { return static_cast<uint8_t>(rng()); };
    for (int step = 0; step < 12; ++step) {
      const std::string bytes = DoorLikeBytes(next, 8);
      t.Feed(bytes);
      ASSERT_EQ(Disagreement(t.model, t.dos, t.vt), "") << "round " << round << " step " << step << " after "
                                                         << testing::PrintToString(bytes);
    }
  }
}

TEST(CallerScreen, TheColumn80WrapIsFollowedOnlyByACharacter) {
  // After a write into column 80 the two kinds agree on where the next character goes, not on
  // where a line end or a move leaves the cursor.
  struct Case {
    const char* after;
    bool cursor_known;
    int col, row;
  };
  const Case cases[] = {
      {"x", true, 2, 6},
      {"\r", false, 0, 0},
      {"\r\n", false, 0, 0},
      {"\x1b[D", false, 0, 0},
      {"\x1b[1;1H", true, 1, 1},
      {"\x1b[31m", true, 80, 5},  // a colour change keeps the wrap pending
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    CallerScreen m;
    m.Feed("\x1b[0m\x1b[2J\x1b[5;79Hab");
    m.Feed(c.after);
    EXPECT_EQ(m.CursorKnown() || m.WrapPending(), c.cursor_known);
    if (c.cursor_known) {
      EXPECT_EQ(m.Col(), c.col);
      EXPECT_EQ(m.Row(), c.row);
    }
  }
}

TEST(CallerScreen, WhatMayScrollOneTerminalAndNotAnotherForgetsTheScreen) {
  for (const char* bytes : {"\x1b[24;1H\n", "\x1b[24;80Hx", "\x1b[0;5;31;44m\x1b[2J"}) {
    SCOPED_TRACE(bytes);
    CallerScreen m;
    m.Feed("\x1b[0m\x1b[2J\x1b[H");
    ASSERT_TRUE(m.At(1, 1).known);
    m.Feed(bytes);
    EXPECT_FALSE(m.At(1, 1).known);
  }
}

TEST(SgrStep, TheShorterOfAResetAndAnAddition) {
  struct Case {
    int from, to;
    const char* want;
  };
  const Case cases[] = {
      {7, 0x0F, "\x1b[1m"},        {0x0F, 7, "\x1b[0m"},          {0x70, 0x74, "\x1b[31m"},
      {-1, 0x70, "\x1b[0;30;47m"}, {0x8C, 0x0C, "\x1b[0;1;31m"},  {7, 0x87, "\x1b[5m"},
      {0x2F, 0x24, "\x1b[0;31;42m"},    {0x24, 0x20, "\x1b[30m"},      {0x70, 0x70, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SgrStep(c.from, c.to), c.want) << c.from << " to " << c.to;
}

TEST(NewFrame, SendsOnlyTheChangeAndLeavesCursorAndColourAsWritten) {
  struct Case {
    const char* name;
    const char* before;
    const char* update;
    const char* want;  // nullptr: only check the result
  };
  const Case cases[] = {
      {"one changed cell", "\x1b[0;30;47m\x1b[3;10Hhello", "\x1b[3;10Hjello", "\x1b[5Dj\x1b[4C"},
      {"nothing changes", "\x1b[0;30;47m\x1b[3;10Hhello", "\x1b[3;10Hhello", ""},
      {"a blank tail on black is erased", "\x1b[0m\x1b[5;1H" "abcdefghijklmnopqrstuvwxyz",
       "\x1b[5;1Hab                        \x1b[5;3H", "\x1b[24D\x1b[K"},
      {"drawn from the cursor's row up when that is shorter", "\x1b[0m\x1b[5;1Hxxxxxxxxx",
       "\x1b[3;20Habc\x1b[4;20Habc\x1b[5;20Habc\x1b[3;23H", "\x1b[10Cabc\x1b[A\b\b\babc\x1b[A\b\b\babc"},
      {"a second colour costs one change", "\x1b[0m", "\x1b[2;2H\x1b[0;1;33;44mA\x1b[0;1;33;44mB", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Three t;
    t.Feed("\x1b[0m\x1b[2J\x1b[H");
    t.Feed(c.before);
    CallerScreen want = t.model;
    want.Feed(c.update);
    const auto frame = NewFrame(t.model, want, true, true);
    ASSERT_TRUE(frame.has_value());
    const std::string& diff = frame->bytes;
    if (c.want) {
      EXPECT_EQ(diff, c.want);
    }
    EXPECT_LE(diff.size(), std::string(c.update).size());
    CallerScreen after = t.model;
    after.Feed(diff);
    EXPECT_TRUE(CallerScreenShows(after, want));
    t.Feed(diff);
    Three ref;
    ref.Feed("\x1b[0m\x1b[2J\x1b[H");
    ref.Feed(c.before);
    ref.Feed(c.update);
    for (int row = 1; row <= 24; ++row)
      for (int col = 1; col <= 80; ++col) {
        const CallerCell a{t.dos.At(col, row).ch, t.dos.At(col, row).attr, true};
        const CallerCell b{ref.dos.At(col, row).ch, ref.dos.At(col, row).attr, true};
        ASSERT_TRUE(CallerCellsLookAlike(a, b)) << col << "," << row;
      }
    EXPECT_EQ(t.dos.CursorCol(), ref.dos.CursorCol());
    EXPECT_EQ(t.dos.CursorRow(), ref.dos.CursorRow());
  }
}

TEST(NewFrame, GivesUpWhereTheWrittenBytesLeaveTheCursorUnsure) {
  CallerScreen from;
  from.Feed("\x1b[0m\x1b[2J\x1b[H");
  CallerScreen to = from;
  to.Feed("\x1b[7;79Hab");  // the wrap is pending: only the bytes as written keep both kinds alike
  EXPECT_FALSE(NewFrame(from, to, true, true).has_value());
}

}  // namespace
