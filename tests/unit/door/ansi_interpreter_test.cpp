#include "platform/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Start {
  int x = 1, y = 1;
  uint8_t attr = 7;
};

Screen Interpret(const std::string& bytes, Start start = {}) {
  Screen screen;
  screen.SetWindow(1, 1, 80, 23);
  screen.GotoXY(start.x, start.y);
  screen.SetAttr(start.attr);
  AnsiInterpreter interp;
  for (char c : bytes) interp.Feed(screen, static_cast<uint8_t>(c));
  return screen;
}

TEST(AnsiColorSequence, OrderIsResetBlinkBoldForegroundBackground) {
  EXPECT_EQ(AnsiColorSequence(7), "\x1b[0;37;40m");
  EXPECT_EQ(AnsiColorSequence(14), "\x1b[0;1;33;40m");
  EXPECT_EQ(AnsiColorSequence(0x8C), "\x1b[0;5;1;31;40m");
  EXPECT_EQ(AnsiColorSequence(0x70), "\x1b[0;30;47m");
  EXPECT_EQ(AnsiColorSequence(0x1E), "\x1b[0;1;33;44m");
}

TEST(AnsiColorSequence, EveryAttributeReadsBackToItself) {
  for (int a = 0; a < 256; ++a) {
    const Screen s = Interpret(AnsiColorSequence(static_cast<uint8_t>(a)));
    EXPECT_EQ(s.Attr(), a) << a;
  }
}

struct CursorCase {
  const char* name;
  std::string bytes;
  Start start;
  int x, y;
};

class InterpreterCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(InterpreterCursor, EndsAt) {
  const CursorCase& c = GetParam();
  const Screen s = Interpret(c.bytes, c.start);
  EXPECT_EQ(s.WhereX(), c.x) << c.name;
  EXPECT_EQ(s.WhereY(), c.y) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, InterpreterCursor,
    testing::Values(CursorCase{"row;col", "\x1b[10;5H", {}, 5, 10}, CursorCase{"row only", "\x1b[10H", {30, 3}, 1, 10},
                    CursorCase{"no column after ;", "\x1b[10;H", {30, 3}, 30, 3},
                    CursorCase{"F same as H", "\x1b[4;7F", {}, 7, 4},
                    CursorCase{"row 24 is outside the window", "\x1b[24;1H", {30, 3}, 30, 3},
                    CursorCase{"bare H homes", "\x1b[H", {30, 3}, 1, 1},
                    CursorCase{"3A from row 2 does nothing", "\x1b[3A", {5, 2}, 5, 2},
                    CursorCase{"A B C D by one", "\x1b[B\x1b[B\x1b[C\x1b[A\x1b[D\x1b[D", {5, 5}, 4, 6},
                    CursorCase{"nC", "\x1b[12C", {5, 5}, 17, 5},
                    CursorCase{"255D does not clamp", "\x1b[255D", {5, 5}, 5, 5},
                    CursorCase{"save and restore", "\x1b[s\x1b[20;70H\x1b[u", {9, 8}, 9, 8},
                    CursorCase{"tab to the next stop", "\t", {3, 1}, 9, 1},
                    CursorCase{"tab from a stop moves a full stop", "\t", {9, 1}, 17, 1},
                    CursorCase{"backspace in column 1 is ignored", "\b", {1, 4}, 1, 4},
                    CursorCase{"form feed homes", "\f", {9, 9}, 1, 1},
                    CursorCase{"huge numbers are ignored", "\x1b[99999999999;99999999999H", {9, 9}, 9, 9}),
    [](const testing::TestParamInfo<CursorCase>& info) { return "case" + std::to_string(info.index); });

struct AttrCase {
  std::string bytes;
  uint8_t start, end;
};

TEST(Interpreter, SgrValuesAndDroppedSequences) {
  const AttrCase cases[] = {
      {"\x1b[0m", 0x1E, 7},          {"\x1b[m", 0x1E, 0x1E},         {"\x1b[J", 0x1E, 0x1E},
      {"\x1b[1m", 0x01, 0x09},       {"\x1b[5m", 0x01, 0x81},        {"\x1b[31m", 0x0F, 0x0C},
      {"\x1b[44m", 0x8F, 0x9F},      {"\x1b[0;1;33;44m", 7, 0x1E},    {"\x1b[99m", 0x1E, 0x1E},
      {"\x1b[;m", 0x1E, 0x1E},       {"\x1b[1;3", 7, 7},
  };
  for (const AttrCase& c : cases) {
    const Screen s = Interpret(c.bytes, {1, 1, c.start});
    EXPECT_EQ(s.Attr(), c.end) << testing::PrintToString(c.bytes);
  }
}

TEST(Interpreter, SequenceSplitOverTwoWritesAppliesOnceComplete) {
  Screen screen;
  screen.SetWindow(1, 1, 80, 23);
  AnsiInterpreter interp;
  for (char c : std::string("\x1b[1;3")) interp.Feed(screen, static_cast<uint8_t>(c));
  EXPECT_EQ(screen.Attr(), 7);
  for (char c : std::string("3m")) interp.Feed(screen, static_cast<uint8_t>(c));
  EXPECT_EQ(screen.Attr(), 0x0E);
  EXPECT_FALSE(interp.Tokens.InSequence());
}

TEST(Interpreter, EscapeNotFollowedByBracketShowsItsGlyph) {
  Screen s = Interpret("\x1bx");
  EXPECT_EQ(s.At(1, 1).ch, 27);
  EXPECT_EQ(s.At(2, 1).ch, 'x');
  s = Interpret("\x1b\x1b[0;31m!");
  EXPECT_EQ(s.At(1, 1).ch, 27);
  EXPECT_EQ(s.At(2, 1).ch, '!');
  EXPECT_EQ(s.At(2, 1).attr, 0x04);
}

TEST(Interpreter, DestructiveBackspaceAndClearToEndOfLine) {
  Screen s = Interpret("abc\b");
  EXPECT_EQ(s.At(3, 1).ch, ' ');
  EXPECT_EQ(s.WhereX(), 3);
  s = Interpret("abcdef\x1b[1;3H\x1b[K");
  EXPECT_EQ(s.At(2, 1).ch, 'b');
  EXPECT_EQ(s.At(3, 1).ch, ' ');
  EXPECT_EQ(s.At(6, 1).ch, ' ');
  s = Interpret("xyz\x7f");
  EXPECT_EQ(s.At(3, 1).ch, ' ');
}

TEST(Interpreter, ClearScreenOnlyForTwo) {
  Screen s = Interpret("abc\x1b[2J");
  EXPECT_EQ(s.At(1, 1).ch, ' ');
  EXPECT_EQ(s.WhereX(), 1);
  s = Interpret("abc\x1b[1J");
  EXPECT_EQ(s.At(1, 1).ch, 'a');
}

TEST(Interpreter, WrapsAtColumn80AndScrollsTheWindowOnly) {
  Screen screen;
  screen.Set(1, 24, Cell{'S', 0x70});
  screen.SetWindow(1, 1, 80, 23);
  AnsiInterpreter interp;
  for (char c : std::string("top")) interp.Feed(screen, static_cast<uint8_t>(c));
  screen.GotoXY(80, 23);
  interp.Feed(screen, 'Z');
  EXPECT_EQ(screen.At(80, 22).ch, 'Z');
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 23);
  EXPECT_EQ(screen.At(1, 24).ch, 'S') << "the status rows never scroll";
}

TEST(Interpreter, NulIsIgnoredAndBellRings) {
  Screen s = Interpret(std::string("a\0b\a", 4));
  EXPECT_EQ(s.At(2, 1).ch, 'b');
  EXPECT_EQ(s.Bells(), 1u);
}

}  // namespace
