#include "game/info_art.h"

#include "game/info_screens.h"
#include "screens/screen_writer.h"
#include "termutil/prompts.h"

namespace {

constexpr uint8_t kRim = Attr(8, 7);

// The frame the your-info and high-score screens share: a panel from column 9 to 70, rows 2 to
// `bottom`, its header (rows 3-7) a light blue field with the title in a raised box, its body
// (rows 9 to bottom - 1) black; row 8 repeats the panel's top rim between them.
void RecordPanel(Canvas& c, int bottom, int title_col, const char* title) {
  DrawPanel(c, 9, 2, 70, bottom, Field::kAnyBg);
  c.Put(9, 8, ' ', kRim);
  c.Fill(10, 8, 69, 8, cp::kLowerHalf, kRim);
  c.Put(70, 8, ' ', kRim);
  c.Fill(11, 9, 68, bottom - 1, ' ', Attr(7, 0));
  DrawGreyBlanks(c, 15, 4, 15, 6);
  DrawGreyBlanks(c, 65, 4, 65, 6);
  DrawRaisedBox(c, 16, 4, 64, 6);
  c.Text(title_col, 5, title, Attr(1, 7));
  DrawBlockShadow(c, 66, 5, 67, 6);
  DrawBlockShadow(c, 18, 7, 67, 7);
}

// A menu line of the end-of-play menu: key letter, "»»", label.
void MenuLine(Canvas& c, int row, const char* key, const char* label) {
  c.Text(30, row, key, Attr(0, 7));
  c.Text(33, row, "»»", Attr(15, 7));
  c.Text(37, row, label, Attr(8, 7));
}

// Drawn from column 1 of the row after the art's last, in light grey, or as the colour was.
void Draw(Door& door, const Canvas& art, int end_row, int end_attr) {
  PaintScreen(door, art, 1, end_row, end_attr);
}

}  // namespace

Canvas YourInfoArt() {
  Canvas c;
  RecordPanel(c, 19, 32, "Y O U R   I N F O");
  const struct {
    int row;
    const char* label;
  } labels[] = {{10, "Name"}, {12, "Cash"}, {14, "Time Left"}, {16, "Last Played"}};
  for (const auto& l : labels) {
    c.Text(15, l.row, l.label, Attr(1, 0));
    c.Text(27, l.row, ":", Attr(15, 0));
  }
  c.Text(31, 12, "$", Attr(14, 0));
  return c;
}

Canvas HighScoreArt() {
  Canvas c;
  RecordPanel(c, 23, 30, "H I G H   S C O R E S");
  c.Text(20, 10, "Name", Attr(1, 0));
  c.Text(54, 10, "Cash", Attr(1, 0));
  for (int place = 1; place <= 10; ++place) {
    const int row = 11 + place;
    if (place < 10)
      c.Put(14, row, static_cast<uint8_t>('0' + place), Attr(1, 0));
    else
      c.Text(13, row, "10", Attr(1, 0));
    c.Text(48, row, "$", Attr(14, 0));
  }
  return c;
}

Canvas EndOfPlayArt() {
  Canvas c;
  DrawPanel(c, 14, 2, 64, 22, Field::kAnyBg);
  // Rows 4 and 20 repeat the rims, leaving rows 3 and 21 as narrow strips of field.
  c.Put(14, 4, ' ', kRim);
  c.Fill(15, 4, 63, 4, cp::kLowerHalf, kRim);
  c.Put(64, 4, ' ', kRim);
  c.Put(14, 20, ' ', kRim);
  c.Fill(15, 20, 63, 20, cp::kUpperHalf, kRim);
  c.Put(64, 20, ' ', kRim);

  DrawGreyBlanks(c, 19, 6, 19, 12);
  DrawGreyBlanks(c, 59, 6, 59, 12);
  DrawRaisedBox(c, 20, 6, 58, 12);
  MenuLine(c, 8, "H", "High Scores");
  MenuLine(c, 9, "Y", "Your Info");
  MenuLine(c, 10, "Q", "Quit to BBS");
  DrawBlockShadow(c, 60, 7, 61, 12);
  DrawBlockShadow(c, 22, 13, 61, 13);

  DrawGreyBlanks(c, 19, 15, 19, 17);
  DrawGreyBlanks(c, 59, 15, 59, 17);
  DrawRaisedBox(c, 20, 15, 58, 17);
  c.Text(31, 16, "»»", Attr(8, 7));
  DrawBlockShadow(c, 60, 16, 61, 17);
  DrawBlockShadow(c, 22, 18, 61, 18);
  return c;
}

void DrawYourInfoScreen(Door& door) { Draw(door, YourInfoArt(), 20, -1); }
void DrawHighScoreScreen(Door& door) { Draw(door, HighScoreArt(), 23, 0x07); }
void DrawEndOfPlayScreen(Door& door) { Draw(door, EndOfPlayArt(), 22, 0x07); }
