// The four screens of play: the slot machine, the payoff chart, the jackpot, the instructions.
#include <string_view>

#include "screens/art_parts.h"
#include "screens/screen_art.h"

namespace {

constexpr uint8_t kFrameGrey = Attr(8, 0);
constexpr uint8_t kReelGreen = Attr(2, 0);
constexpr int kReelFrameCols[6] = {3, 18, 33, 48, 63, 78};

struct Letter {
  int col;
  std::string_view rows[5];  // rows 7-11, each drawn from `col` over what is there
};

// The idle letters S L O T S, white on grey, one per reel window.
void PaintIdleLetters(Canvas& c) {
  const uint8_t a = Attr(15, 7);
  const Letter letters[5] = {
      {7, {"╓─────┐", "║", "╙─────┐", "      │", "╙─────┘"}},
      {22, {"╥", "║", "║", "║", "╨─────┘"}},
      {37, {"╓─────┐", "║     │", "║     │", "║     │", "╙─────┘"}},
      {52, {"╓──╥──┐", "   ║", "   ║", "   ║", "   ╨"}},
      {67, {"╓─────┐", "║", "╙─────┐", "      │", "╙─────┘"}},
  };
  for (const Letter& l : letters)
    for (int i = 0; i < 5; ++i) c.Glyphs(l.col, 7 + i, l.rows[i], a);
}

}  // namespace

void PaintSlotMachine(Canvas& c) {
  c.Fill(1, 1, 80, 3, cp::kFullBlock, kFrameGrey);
  c.Fill(1, 2, 78, 2, cp::kFullBlock, Attr(8, 7));  // the light bar
  c.Fill(2, 4, 79, 4, cp::kUpperHalf, kFrameGrey);
  c.Fill(2, 14, 79, 14, cp::kLowerHalf, kFrameGrey);
  for (int row = 4; row <= 14; ++row) {
    c.Put(1, row, cp::kFullBlock, kFrameGrey);
    c.Put(80, row, cp::kFullBlock, kFrameGrey);
  }
  // The reel frame and its five windows.
  c.Fill(3, 5, 78, 5, cp::kUpperHalf, kReelGreen);
  c.Fill(3, 13, 78, 13, cp::kLowerHalf, kReelGreen);
  for (const int col : kReelFrameCols) c.Fill(col, 5, col, 13, cp::kFullBlock, kReelGreen);
  for (int reel = 0; reel < 5; ++reel) DrawRaisedBox(c, 5 + 15 * reel, 6, 16 + 15 * reel, 12);
  PaintIdleLetters(c);
  // The control panel; its shadow (columns 78-79, row 21) stays black.
  for (int row = 15; row <= 20; ++row) {
    c.Fill(1, row, 2, row, cp::kFullBlock, kFrameGrey);
    c.Put(80, row, cp::kFullBlock, kFrameGrey);
  }
  c.Fill(78, 15, 79, 15, cp::kFullBlock, kFrameGrey);
  DrawRaisedBox(c, 3, 15, 77, 20);
  const uint8_t dark = Attr(8, 7), black = Attr(0, 7), white = Attr(15, 7);
  for (const int row : {16, 18}) {
    c.Text(17, row, "»»»", white);
    c.Text(22, row, row == 16 ? "Current Bet" : "Current Cash", dark);
    c.Text(35, row, "═══", dark);
    c.Text(40, row, "$", dark);
    c.Text(61, row, "«««", white);
  }
  c.Text(32, 17, "Which", black);
  c.Text(39, 17, "»»»»»", white);
  c.Text(12, 19, "B - Change Bet    R - Redraw Screen    Q - Quit    S - Spin", black);
  c.Fill(1, 21, 4, 21, cp::kFullBlock, kFrameGrey);
  c.Put(80, 21, cp::kFullBlock, kFrameGrey);
  c.Fill(1, 22, 80, 22, cp::kFullBlock, kFrameGrey);
}

namespace {

struct ChartSymbol {
  std::string_view glyph;
  uint8_t attr;
  std::string_view name;
};
constexpr ChartSymbol kCherry{"Θ", Attr(4, 7), "Cherry"};
constexpr ChartSymbol kLemon{"∞", Attr(14, 7), "Lemon"};
constexpr ChartSymbol kOrange{"o", Attr(6, 7), "Orange"};
constexpr ChartSymbol kPlum{"°", Attr(5, 7), "Plum"};
constexpr ChartSymbol kBell{"■", Attr(14, 7), "Bell"};
constexpr ChartSymbol kBar{"≡", Attr(8, 7), "Bar"};

// `count` symbols then "x" up to five places, from `col`; reversed when `from_right`.
void Pattern(Canvas& c, int col, int row, const ChartSymbol& s, int count, bool from_right) {
  for (int i = 0; i < 5; ++i) {
    const bool symbol = from_right ? i >= 5 - count : i < count;
    if (symbol)
      c.Text(col + 2 * i, row, s.glyph, s.attr);
    else
      c.Text(col + 2 * i, row, "x", Attr(0, 7));
  }
}

// "n : 1" with the "1" in column `one_col`.
void Odds(Canvas& c, int one_col, int row, std::string_view n) {
  const uint8_t magenta = Attr(5, 7);
  c.Text(one_col - 3 - static_cast<int>(n.size()), row, n, magenta);
  c.Text(one_col - 2, row, ":", Attr(0, 7));
  c.Text(one_col, row, "1", magenta);
}

void ChartRow(Canvas& c, int row, const ChartSymbol& s, int count, std::string_view odds) {
  if (count == 5) {
    Pattern(c, 20, row, s, 5, false);
  } else {
    Pattern(c, 14, row, s, count, false);
    Pattern(c, 26, row, s, count, true);
  }
  Odds(c, 44, row, odds);
}

void Legend(Canvas& c, int row, const ChartSymbol& s) {
  c.Text(50, row, s.glyph, s.attr);
  c.Text(53, row, "=", Attr(0, 7));
  c.Text(62 - static_cast<int>(s.name.size()), row, s.name, s.attr);
}

}  // namespace

void PaintPayoffChart(Canvas& c) {
  const uint8_t field = Attr(9, 7);
  c.Fill(2, 1, 77, 1, cp::kFullBlock, field);
  c.Fill(2, 24, 77, 24, cp::kFullBlock, field);
  c.Fill(2, 2, 7, 22, cp::kFullBlock, field);
  c.Fill(75, 2, 77, 23, cp::kFullBlock, field);
  c.Fill(2, 23, 11, 23, cp::kFullBlock, field);
  DrawGreyBlanks(c, 8, 2, 8, 22);
  DrawGreyBlanks(c, 71, 2, 71, 22);
  DrawSunkenBox(c, 9, 2, 70, 22);
  DrawRaisedBox(c, 12, 3, 67, 21);
  DrawBlockShadow(c, 72, 4, 74, 23);
  DrawBlockShadow(c, 12, 23, 74, 23);

  ChartRow(c, 4, kCherry, 1, "2");
  ChartRow(c, 5, kCherry, 2, "5");
  ChartRow(c, 6, kCherry, 3, "15");
  ChartRow(c, 7, kCherry, 4, "50");
  ChartRow(c, 8, kCherry, 5, "100");
  ChartRow(c, 10, kLemon, 2, "2");
  ChartRow(c, 11, kLemon, 3, "5");
  ChartRow(c, 12, kLemon, 4, "20");
  ChartRow(c, 13, kLemon, 5, "50");
  ChartRow(c, 15, kOrange, 3, "10");
  ChartRow(c, 16, kOrange, 4, "15");
  ChartRow(c, 17, kOrange, 5, "20");
  ChartRow(c, 19, kPlum, 4, "15");
  ChartRow(c, 20, kPlum, 5, "20");

  Pattern(c, 48, 5, kBell, 5, false);
  Odds(c, 64, 5, "25");
  Pattern(c, 48, 8, kBar, 5, false);
  c.Text(59, 8, "JackPot", Attr(5, 7));
  Legend(c, 12, kCherry);
  Legend(c, 13, kLemon);
  Legend(c, 14, kOrange);
  Legend(c, 15, kPlum);
  Legend(c, 16, kBell);
  Legend(c, 17, kBar);
}

void PaintJackpot(Canvas& c) {
  DrawPanel(c, 8, 1, 72, 21, Field::kAnyBg);
  DrawRaisedBox(c, 14, 4, 66, 18);
  DrawSunkenBox(c, 16, 5, 63, 17);
  DrawBlockShadow(c, 67, 6, 68, 18);
  DrawBlockShadow(c, 18, 19, 68, 19);

  const uint8_t red = Attr(4, 7, true), green = Attr(2, 7), yellow = Attr(14, 7);
  const uint8_t dark = Attr(8, 7), white = Attr(15, 7), cherry = Attr(4, 7);
  struct Run {
    int row, col;
    std::string_view text;
    uint8_t attr;
  };
  const Run runs[] = {
      {6, 18, "$", yellow},      {6, 22, "─┬─", red},
      {6, 25, "·", white},       {6, 26, "╓──┐ ╓──┐ ╥ ┌", red},
      {6, 41, "╥──┐ ╓──┐ ╓─╥─┐", red}, {6, 56, "¢", yellow},
      {6, 58, "╥", red},

      {7, 22, "$", dark},        {7, 23, "│", red},
      {7, 26, "╟──┤ ║", red},    {7, 33, "$", yellow},
      {7, 36, "╟─┴┐ ╟──┘ ║", red}, {7, 48, "·", white},
      {7, 49, "│", red},         {7, 53, "║", red},
      {7, 58, "║", red},         {7, 61, "$", yellow},

      {8, 17, "·", white},       {8, 21, "╙─┘", red},
      {8, 26, "╨", red},         {8, 27, "¢", dark},
      {8, 29, "┴ ╙──┘ ╨", red},  {8, 39, "┴ ╨", red},
      {8, 46, "╙──┘", red},      {8, 51, "$", dark},
      {8, 53, "╨", red},         {8, 58, "o", red},

      {9, 27, "·", white},       {9, 36, "$", dark},
      {9, 42, "╥", green},       {9, 45, "·", white},
      {9, 62, "·", white},

      {10, 19, "$", yellow},     {10, 33, "·", white},
      {10, 39, "╔══╝", green},

      {11, 26, "¢", yellow},     {11, 37, "╔═╣", green},
      {11, 46, "$", yellow},     {11, 54, "╓┴┐", yellow},

      {12, 32, "▄███▄", cherry}, {12, 37, "╝", green},
      {12, 38, "¢", dark},       {12, 39, "║", green},
      {12, 54, "╙─┐", yellow},   {12, 61, "$", dark},

      {13, 17, "¢", dark},       {13, 21, "╓┴┐", yellow},
      {13, 31, "███████", cherry}, {13, 39, "╚", green},
      {13, 40, "▄███▄", cherry}, {13, 54, "╙┬┘", yellow},

      {14, 19, "·", white},      {14, 21, "╙─┐", yellow},
      {14, 31, "▀█████▀ ███████", cherry}, {14, 48, "·", white},

      {15, 21, "╙┬┘", yellow},   {15, 24, "¢", dark},
      {15, 33, "▀▀▀", cherry},   {15, 37, "·", white},
      {15, 39, "▀█████▀", cherry}, {15, 49, "$", dark},

      {16, 18, "$", yellow},     {16, 28, "·", white},
      {16, 32, "¢", yellow},     {16, 41, "▀▀▀", cherry},
      {16, 50, "·", white},      {16, 59, "$", yellow},
      {16, 62, "·", white},
  };
  for (const Run& r : runs) c.Glyphs(r.col, r.row, r.text, r.attr);
}

void PaintInstructions(Canvas& c) {
  const uint8_t field = Attr(9, 0);
  c.Fill(2, 1, 78, 1, cp::kFullBlock, field);
  c.Fill(2, 2, 3, 22, cp::kFullBlock, field);
  c.Fill(77, 2, 78, 3, cp::kFullBlock, field);
  c.Fill(78, 4, 78, 23, cp::kFullBlock, field);
  c.Fill(2, 23, 7, 23, cp::kFullBlock, field);
  DrawGreyBlanks(c, 4, 2, 4, 22);
  DrawGreyBlanks(c, 76, 2, 76, 22);
  DrawRaisedBox(c, 5, 2, 75, 22);
  DrawBlankShadow(c, 77, 4, 77, 22);
  DrawHalfShadow(c, 8, 23, 77, 23);

  const uint8_t text = Attr(8, 7), lit = Attr(15, 7);
  struct Line {
    int row;
    std::string_view marked;
  };
  const Line lines[] = {
      {3, "Playing Vellora is simple, place a Bet and spin the machine."},
      {4, "To repeat your last bet, just hit [{S}]pin.  To end the game hit"},
      {5, "[{Q}]uit.  You start with {$1},{000}, the bet limit's random (sysop). You"},
      {6, "get {30} minutes in the door per day (providing you {HAVE 30} minutes"},
      {7, "passed from the BBS.  If you run out of money or time, you're done"},
      {8, "for the day."},
      {10, "There is a {JackPOT} which starts out at {$50,000} and goes up {$50,000}"},
      {11, "every time a player {SPINS}!  To win the {JackPOT}, you must spin {FIVE}"},
      {12, "Bars."},
      {14, "High Score{(}s{)} are determined when your game is finished (quitting"},
      {15, "the door).  The top {TEN} scores are kept."},
      {17, "[{Y}]our Info will show your current stats.  At any prompt, to redraw"},
      {18, "the screen, type [{?}], except while at the Slot Machine, then it is"},
      {19, "[{R}]edraw."},
  };
  for (const Line& l : lines) c.Marked(7, l.row, l.marked, text, lit);
  c.Text(20, 21, "Thank you for playing Vellora, and Enjoy!", lit);
}
