#include "screens/screen_writer.h"

#include "door/output.h"

void PaintScreen(const Canvas& art, int end_col, int end_row, int end_attr) {
  DoorUpdate update;
  for (int row = 1; row <= CallerScreen::kRows; ++row) {
    const ArtCell* cells = art.Row(row);
    for (int col = 1; col <= Canvas::kCols; ++col)
      if (cells[col - 1].painted) DoorPaintCell(col, row, cells[col - 1].ch, cells[col - 1].attr);
  }
  DoorGotoXY(end_col, end_row);
  if (end_attr >= 0) DoorSetColor(end_attr & 15, end_attr >> 4);
}
