// The display's escapes read back by an independent terminal: what it shows must be the grid.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux_display.h"
#include "tests/support/vterm_screen.h"

namespace {

TermCaps Caps(const char* term) {
  TermCaps caps;
  const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const bool ok = caps.LoadTerminfo(term, fd);
  close(fd);
  EXPECT_TRUE(ok) << term << " is not in the terminfo database";
  return caps;
}

CellGrid RandomGrid(uint32_t seed) {
  CellGrid g{};
  for (auto& c : g) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 8;
    c.ch = static_cast<uint8_t>(1 + r % 255);
    c.attr = static_cast<uint8_t>(r >> 8);
  }
  return g;
}

// Every visible cell as the emulator shows it against the grid: the characters, and the colours
// and blink where the terminal has colours (without them, bright is bold).
void ExpectShows(const VtermScreen& vt, const CellGrid& g, int cols, int rows, bool colours = true) {
  int bad = 0;
  for (int row = 1; row <= rows; ++row)
    for (int col = 1; col <= cols; ++col) {
      const Cell c = g[(row - 1) * Screen::kCols + (col - 1)];
      const VtCell v = vt.At(col, row);
      const bool same_ch = v.ch == (c.ch == 0 ? ' ' : c.ch);
      const bool same = colours ? same_ch && v.fg == (c.attr & 15) && v.bg == ((c.attr >> 4) & 7) &&
                                      v.blink == ((c.attr & 0x80) != 0)
                                : same_ch && v.bold == ((c.attr & 8) != 0) && v.blink == ((c.attr & 0x80) != 0);
      if (!same && ++bad <= 5)
        ADD_FAILURE() << "cell " << col << "," << row << ": want ch " << int(c.ch) << " attr " << int(c.attr)
                      << ", shows ch " << int(v.ch) << " fg " << v.fg << " bg " << v.bg << " blink " << v.blink;
    }
}

}  // namespace

class DisplayRender : public ::testing::TestWithParam<const char*> {};

bool HasColours(const char* term) { return Caps(term).colors >= 8; }

// Padding written as text ("$<5>") would show on the screen and shift what follows.
void ExpectNoPaddingText(const std::string& bytes) { EXPECT_EQ(bytes.find("$<"), std::string::npos); }

TEST_P(DisplayRender, WholeFramesThenChangesShowTheGrid) {
  TerminalRenderer r(Caps(GetParam()), /*utf8=*/true);
  const bool colours = HasColours(GetParam());
  // Without xenl the bottom-right cell is left out: writing it would scroll the terminal.
  const int rows = Caps(GetParam()).eat_newline_glitch ? 25 : 24;
  VtermScreen vt;
  const CellGrid first = RandomGrid(7);
  const std::string whole = r.Frame(first, 10, 5, true, 0, 80, 25);
  ExpectNoPaddingText(whole);
  vt.FeedUtf8(whole);
  ExpectShows(vt, first, 80, rows, colours);
  EXPECT_EQ(vt.CursorCol(), 10);
  EXPECT_EQ(vt.CursorRow(), 5);

  CellGrid second = first;
  second[3 * 80 + 4] = Cell{'X', 0x9E};
  second[24 * 80 + 79] = Cell{0xDB, 0x4F};
  const std::string delta = r.Frame(second, 1, 1, false, 2, 80, 25);
  ExpectNoPaddingText(delta);
  vt.FeedUtf8(delta);
  ExpectShows(vt, second, 80, rows, colours);
  EXPECT_LT(delta.size(), 120u) << "two cells changed, yet it sent a lot";
  EXPECT_EQ(vt.Bells(), 2);
  EXPECT_EQ(r.Frame(second, 1, 1, false, 0, 80, 25), "") << "nothing changed, nothing to send";
  EXPECT_FALSE(vt.AltScreenUsed());
}

TEST_P(DisplayRender, ASmallTerminalIsToldSoAndGrownGetsTheWholePicture) {
  TerminalRenderer r(Caps(GetParam()), true);
  for (const auto& [cols, rows] : {std::pair{60, 20}, std::pair{80, 24}, std::pair{79, 25}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    VtermScreen small(cols, rows);
    const CellGrid g = RandomGrid(99);
    small.FeedUtf8(r.Frame(g, 70, 24, true, 0, cols, rows));
    const std::string line = TerminalRenderer::TooSmallLine(cols, rows);
    EXPECT_EQ(line.rfind("Vellora needs a console of 80 x 25; this one is " + std::to_string(cols) + " x " +
                             std::to_string(rows), 0),
              0u);
    EXPECT_TRUE(small.Contains(line.substr(0, 40))) << small.Render();
    EXPECT_FALSE(small.Contains(std::string(1, static_cast<char>(g[0].ch)) + static_cast<char>(g[1].ch)));
    EXPECT_EQ(r.Frame(g, 70, 24, true, 0, cols, rows), "") << "told once";
  }
  // Grown to 80 x 25: a full picture.
  VtermScreen big;
  const CellGrid g = RandomGrid(99);
  big.FeedUtf8(r.Frame(g, 70, 24, true, 0, 80, 25));
  ExpectShows(big, g, 80, 24, HasColours(GetParam()));
}

TEST_P(DisplayRender, LeavingPutsTheCursorBelowThePicture) {
  TerminalRenderer r(Caps(GetParam()), true);
  VtermScreen vt(80, 30);
  CellGrid g{};
  for (auto& c : g) c = Cell{' ', 7};
  g[9 * 80 + 0] = Cell{'L', 7};  // the last thing drawn is on row 10
  vt.FeedUtf8(r.Frame(g, 5, 2, false, 0, 80, 30));
  vt.FeedUtf8(r.Leave(80, 30));
  EXPECT_EQ(vt.CursorRow(), 11);
  EXPECT_EQ(vt.CursorCol(), 1);
  EXPECT_EQ(vt.At(1, 10).ch, 'L') << "the picture stays on the normal screen";
  vt.FeedUtf8("$ ");
  EXPECT_EQ(vt.At(1, 11).fg, 7);
  EXPECT_FALSE(vt.At(1, 11).blink);
}

// ncurses' base set, and the xterm most terminals say they are.
INSTANTIATE_TEST_SUITE_P(Terminals, DisplayRender,
                         ::testing::Values("xterm-256color", "xterm", "vt100", "vt220", "linux", "screen", "ansi"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(DisplayRenderAnsi, UnknownTerminalFallsBackToEcma48) {
  TermCaps caps;  // nothing from terminfo
  EXPECT_FALSE(caps.LoadTerminfo("no-such-terminal-here", -1));
  TerminalRenderer r(caps, true);
  VtermScreen vt;
  const CellGrid g = RandomGrid(3);
  vt.FeedUtf8(r.Frame(g, 1, 1, true, 0, 80, 25));
  ExpectShows(vt, g, 80, 25);
}
