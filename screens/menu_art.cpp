// The title banner, the menus, the hall of fame and the short notices.
#include <string_view>

#include "screens/art_parts.h"
#include "screens/screen_art.h"

namespace {

constexpr uint8_t kBlackOnGrey = Attr(0, 7);

// Panel, raised box and shadow shared by the title and the three menus.
void MenuFrame(Canvas& c) {
  DrawPanel(c, 12, 2, 67, 20, Field::kAnyBg);
  DrawRaisedBox(c, 15, 4, 64, 18);
  DrawBlockShadow(c, 65, 6, 65, 18);
  DrawBlockShadow(c, 18, 19, 65, 19);
}

struct MenuLine {
  int row;
  char key;  // 0: a divider
  std::string_view label;
};

void MenuList(Canvas& c, const MenuLine (&lines)[7]) {
  DrawSunkenBox(c, 23, 6, 56, 16);
  for (const MenuLine& l : lines) {
    if (l.key == 0) {
      c.Text(30, l.row, l.label, Attr(8, 7));
      continue;
    }
    c.Put(30, l.row, static_cast<uint8_t>(l.key), kBlackOnGrey);
    c.Text(32, l.row, "»»", Attr(15, 7));
    c.Text(36, l.row, l.label, Attr(8, 7));
  }
  c.Text(31, 17, "»»", kBlackOnGrey);
}

// A small notice: panel, a raised box with a grey blank column on each side.
void Notice(Canvas& c, int pl, int pt, int pr, int pb, Field field, int bl, int bt, int br, int bb) {
  DrawPanel(c, pl, pt, pr, pb, field);
  DrawGreyBlanks(c, bl - 1, bt, bl - 1, bb);
  DrawGreyBlanks(c, br + 1, bt, br + 1, bb);
  DrawRaisedBox(c, bl, bt, br, bb);
}

}  // namespace

// VELLORA in capitals of single and double lines, rows 5-12, columns 23-58.
void PaintTitleLogo(Canvas& c) {
  static constexpr std::string_view kRows[8] = {
      "╥   ╥ ╔══╕ ╥    ╥    ╔══╗ ╔══╗ ╔═══╗",
      "║   ║ ║    ║    ║    ║  ║ ║  ║ ║   ║",
      "║   ║ ║    ║    ║    ║  ║ ║  ║ ║   ║",
      "║   ║ ╠═╡  ║    ║    ║  ║ ╠═╦╝ ╠═══╣",
      "╚╗ ╔╝ ║    ║    ║    ║  ║ ║ ╚╗ ║   ║",
      " ║ ║  ║    ║    ║    ║  ║ ║  ║ ║   ║",
      " ╚╦╝  ║    ║    ║    ║  ║ ║  ║ ║   ║",
      "  ╨   ╚══╛ ╚══╛ ╚══╛ ╚══╝ ╨  ╨ ╨   ╨",
  };
  for (int i = 0; i < 8; ++i) c.Glyphs(23, 5 + i, kRows[i], kBlackOnGrey);
}

void PaintTitleBanner(Canvas& c) {
  MenuFrame(c);
  PaintTitleLogo(c);
  c.Text(22, 17, "The Ultimate in Online Slot Machines!", kBlackOnGrey);
}

void PaintMainMenu(Canvas& c, bool sysop) {
  MenuFrame(c);
  static constexpr MenuLine kSysop[7] = {
      {8, 'P', "Play Vellora"},   {9, 'H', "High Scores"},       {10, 'I', "Instructions"},
      {11, 'C', "Payoff Chart"},  {12, 'Y', "Your Information"}, {13, 'S', "Sysop Menu"},
      {14, 'Q', "Quit Vellora"},
  };
  static constexpr MenuLine kPlayer[7] = {
      {8, 'P', "Play Vellora"},
      {9, 'H', "High Scores"},
      {10, 'I', "Instructions"},
      {11, 0, "─── ─ ─ ∙ ·· ∙ ─ ─ ───"},
      {12, 'C', "Payoff Chart"},
      {13, 'Y', "Your Information"},
      {14, 'Q', "Quit Vellora"},
  };
  MenuList(c, sysop ? kSysop : kPlayer);
}

void PaintSysopMenu(Canvas& c) {
  MenuFrame(c);
  static constexpr MenuLine kLines[7] = {
      {8, 'B', "Change Bet Limit"},
      {9, 'S', "Change SecLevel"},
      {10, 'R', "Randomized MaxBet"},
      {11, 0, "── ─ ─ ∙ · · ∙ ─ ─ ──"},
      {12, 'T', "Toggle Sound"},
      {13, '?', "This Menu"},
      {14, 'Q', "Quit Vellora"},
  };
  MenuList(c, kLines);
}

void PaintSettingEntry(Canvas& c) {
  DrawPanel(c, 12, 2, 67, 12, Field::kAnyBg);
  DrawRaisedBox(c, 15, 4, 64, 10);
  DrawSunkenBox(c, 16, 6, 63, 8);
  c.Text(31, 9, "»»", kBlackOnGrey);
  DrawBlockShadow(c, 65, 6, 65, 10);
  DrawBlockShadow(c, 18, 11, 65, 11);
}

void PaintHallOfFame(Canvas& c) {
  DrawPanelTop(c, 12, 1, 65, 6, Field::kBlackBg);
  DrawGreyBlanks(c, 17, 3, 17, 5);
  DrawGreyBlanks(c, 60, 3, 60, 5);
  DrawRaisedBox(c, 18, 3, 59, 5);
  c.Text(20, 4, "Last FIVE players to win a BILLION Bux", Attr(15, 7));
  DrawBlankShadow(c, 61, 4, 61, 5);
  DrawHalfShadow(c, 20, 6, 61, 6);
  // The lower part: a rim row, the sides with the inside left black, the bottom rim.
  DrawPanel(c, 12, 7, 65, 21, Field::kNone);
  const uint8_t white = Attr(15, 0);
  c.Text(23, 9, "Name", white);
  c.Text(51, 9, "Date", white);
  for (int place = 1; place <= 5; ++place) c.Put(16, 9 + 2 * place, static_cast<uint8_t>('0' + place), white);
}

void PaintBillionaireNotice(Canvas& c) {
  Notice(c, 15, 2, 63, 14, Field::kGreyBg, 20, 4, 58, 12);
  c.Text(22, 5, "You have won over $1,000,000,000...", kBlackOnGrey);
  c.Text(22, 7, "The game will now be re-rolled and", kBlackOnGrey);
  c.Text(24, 8, "your name will be added to the", kBlackOnGrey);
  c.Text(30, 9, "Billionaires' Club.", kBlackOnGrey);
  c.Text(33, 11, "Please Wait!", Attr(9, 7));
}

void PaintOutOf(Canvas& c, bool time) {
  Notice(c, 15, 2, 65, 9, Field::kAnyBg, 20, 4, 60, 7);
  DrawBlockShadow(c, 62, 5, 63, 7);
  DrawBlockShadow(c, 22, 8, 63, 8);
  c.Text(33, 5, "Sorry, You're", kBlackOnGrey);
  c.Text(34, 6, time ? "Outta Time!" : "Outta Money", kBlackOnGrey);
}

void PaintComeBackTomorrow(Canvas& c) {
  DrawPanel(c, 18, 12, 62, 22, Field::kAnyBg);
  DrawSunkenBox(c, 23, 15, 57, 19);
  c.Text(28, 16, "You must wait until after", kBlackOnGrey);
  c.Text(31, 17, "midnight tonight to", kBlackOnGrey);
  c.Text(34, 18, "play again !", kBlackOnGrey);
  DrawBlockShadow(c, 58, 16, 59, 19);
  DrawBlockShadow(c, 26, 20, 59, 20);
}

void PaintWritingBulletins(Canvas& c) {
  Notice(c, 11, 2, 69, 8, Field::kGreyBg, 16, 4, 64, 6);
  c.Text(26, 5, "Please Hold, Writing Bulletins", kBlackOnGrey);
  DrawBlankShadow(c, 66, 5, 66, 6);
  DrawHalfShadow(c, 18, 7, 66, 7);
}

void PaintMaxBetNotice(Canvas& c) {
  Notice(c, 15, 8, 65, 15, Field::kAnyBg, 20, 10, 60, 13);
  c.Text(29, 11, "The MAXIMUM bet is....", kBlackOnGrey);
  DrawBlockShadow(c, 62, 11, 63, 13);
  DrawBlockShadow(c, 22, 14, 63, 14);
}
