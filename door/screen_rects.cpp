/*
 * Copies cells straight between the local screen and a byte buffer, character then attribute, and
 * replays a whole saved image through the combined output.
 */
#include "door/screen_rects.h"

#include "door/door.h"
#include "door/output.h"
#include "platform/ansi_interpreter.h"

// The caller provides the room: a rectangle 10 wide and 3 high takes 60 bytes.
void SaveScreenRect(Door& door, int x1, int y1, int x2, int y2, uint8_t* buffer) {
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col) {
      const Cell cell = door.local.At(col, row);
      *buffer++ = cell.ch;
      *buffer++ = cell.attr;
    }
}

void RestoreScreenRect(Door& door, int x1, int y1, int x2, int y2, const uint8_t* buffer) {
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col) {
      door.local.Set(col, row, Cell{buffer[0], buffer[1]});
      buffer += 2;
    }
}

void ReplayScreen(Door& door, const Screen::Image& saved, int col, int row, int fg, int bg) {
  DoorSetColor(door, fg, bg);
  DoorClearScreen(door);
  int last = 0;
  auto send_cell = [&](int x, int y) {
    // Coordinates count from 1, so with 80 columns cell (1, 2) starts at byte 160.
    const size_t at = static_cast<size_t>(((y - 1) * Screen::kCols + (x - 1)) * 2);
    const uint8_t ch = saved[at];
    const uint8_t attr = saved[at + 1];
    if (door.caller.AnsiEnabled && attr != last) {
      last = attr;
      DoorWrite(door, AnsiColorSequence(attr));
    }
    const char c = static_cast<char>(ch);
    DoorWrite(door, std::string_view(&c, 1));
  };
  // No cursor moves are sent between rows: writing column 80 wraps to the next row, so blanks must
  // be sent too.
  for (int y = 1; y <= 22; ++y)
    for (int x = 1; x <= 80; ++x) send_cell(x, y);
  // Ends short of column 80, so this row never wraps.
  for (int x = 1; x <= 78; ++x) send_cell(x, 23);
  DoorSetColor(door, fg, bg);
  DoorWrite(door, " \b");
  DoorGotoXY(door, col, row);
}
