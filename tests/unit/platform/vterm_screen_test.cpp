#include "tests/support/vterm_screen.h"

#include <gtest/gtest.h>

TEST(VtermScreen, ReadsTheDoorsColoursBackAsPcColours) {
  VtermScreen vt;
  // The door's SGR form: reset, blink, bold, foreground, background.
  vt.Feed("\x1b[0;37;40mA\x1b[0;1;33;44mB\x1b[0;5;1;31;40mC\x1b[0;30;47mD\x1b[0;34;46mE");
  const struct {
    int col;
    VtCell cell;
  } want[] = {
      {1, {'A', 7, 0, false, false}},  {2, {'B', 14, 1, false, true}}, {3, {'C', 12, 0, true, true}},
      {4, {'D', 0, 7, false, false}},  {5, {'E', 1, 3, false, false}},
  };
  for (const auto& w : want) {
    EXPECT_EQ(vt.At(w.col, 1), w.cell) << "column " << w.col << "\n" << vt.Render();
  }
  // Untouched cells are light grey on black.
  EXPECT_EQ(vt.At(10, 10), (VtCell{' ', 7, 0, false, false}));
}

TEST(VtermScreen, GlyphsAreCodePage437) {
  VtermScreen vt;
  vt.Feed("\xC9\xCD\xBB \xFE \x10\x11 \x7F \x01");
  EXPECT_EQ(vt.RowText(1).substr(0, 12), "\xC9\xCD\xBB \xFE \x10\x11 \x7F \x01");
  EXPECT_TRUE(vt.Contains("\xFE \x10"));
  EXPECT_EQ(vt.Render().substr(0, 9), "╔═╗");
}

TEST(VtermScreen, ControlsAndCursorMoves) {
  VtermScreen vt;
  vt.Feed("abc\r\nde");
  EXPECT_EQ(vt.CursorCol(), 3);
  EXPECT_EQ(vt.CursorRow(), 2);
  vt.Feed("\x1b[10;20HX");
  EXPECT_EQ(vt.At(20, 10).ch, 'X');
  EXPECT_EQ(vt.CursorCol(), 21);
  vt.Feed("\x1b[255D");  // the door's closing move: clamps at column 1
  EXPECT_EQ(vt.CursorCol(), 1);
  EXPECT_EQ(vt.CursorRow(), 10);
  vt.Feed("\x1b[A\x1b[3C");
  EXPECT_EQ(vt.CursorRow(), 9);
  EXPECT_EQ(vt.CursorCol(), 4);
  vt.Feed("xy\b\bZ");
  EXPECT_EQ(vt.At(4, 9).ch, 'Z');
  vt.Feed("\a\a");
  EXPECT_EQ(vt.Bells(), 2);
  vt.Feed("\x1b[2J\x1b[H");
  EXPECT_EQ(vt.At(20, 10).ch, ' ');
  EXPECT_EQ(vt.CursorRow(), 1);
}

TEST(VtermScreen, AnswersTheCursorPositionRequest) {
  VtermScreen vt;
  vt.Feed("\x1b[5;7H\x1b[6n");
  EXPECT_EQ(vt.TakeReplies(), "\x1b[5;7R");
  EXPECT_EQ(vt.TakeReplies(), "");
}

TEST(VtermScreen, Utf8StreamsAndBrightColours) {
  VtermScreen vt;
  vt.FeedUtf8("\x1b[91;44m█\x1b[m\x1b[?25l");
  EXPECT_EQ(vt.At(1, 1), (VtCell{0xDB, 12, 1, false, false}));
  EXPECT_FALSE(vt.CursorVisible());
  EXPECT_FALSE(vt.AltScreenUsed());
  vt.FeedUtf8("\x1b[?1049h");
  EXPECT_TRUE(vt.AltScreenUsed());
}
