// What a screen's writes start from and how they must end: the cursor and colour each screen
// leaves for what follows it (its prompt, the game's fields).
#pragma once

#include <cstddef>

#include "screens/drawing.h"

// How the writes must leave the cursor.
enum class CursorEnd {
  kLine,  // at (1, end_row), reached by a line end
  kText,  // at (1, end_row), then "\e[0m\e[255D" as the last write
  kAt,    // at (end_col, end_row), by relative moves or (goto_allowed) one DoorGotoXY
};

struct EncodeSpec {
  const Canvas* art = nullptr;
  // Rows from this one down show blanks on black before the first write (the screen was cleared);
  // rows above it hold something unknown, so their unpainted cells can only be passed over.
  int known_blank_from_row = 1;
  int start_col = 1, start_row = 1;
  int start_attr = 0x0F;  // -1: unknown
  CursorEnd end = CursorEnd::kLine;
  int end_col = 1, end_row = 1;
  bool goto_allowed = false;
  // The cursor never goes below this row (the door's window ends at row 23).
  int last_row = 23;
  size_t piece_limit = 111;
};
