#include "screens/screen_writer.h"

#include "door/door.h"
#include "door/output.h"

void PaintScreen(Door& door, const Canvas& art, int end_col, int end_row, int end_attr) {
  DoorUpdate update(door);
  for (int row = 1; row <= CallerScreen::kRows; ++row) {
    const ArtCell* cells = art.Row(row);
    for (int col = 1; col <= Canvas::kCols; ++col)
      if (cells[col - 1].painted) DoorPaintCell(door, col, row, cells[col - 1].ch, cells[col - 1].attr);
  }
  DoorGotoXY(door, end_col, end_row);
  if (end_attr >= 0) DoorSetColor(door, end_attr & 15, end_attr >> 4);
}
