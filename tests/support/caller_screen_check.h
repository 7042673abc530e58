// Checks on the model of the caller's screen, for tests and fuzzing of the frame function.
#pragma once

#include "door/caller_screen.h"

// Whether `shown` shows every cell `want` knows, and (with `cursor`) its cursor and colour.
inline bool CallerScreenShows(const CallerScreen& shown, const CallerScreen& want, bool cursor = true) {
  for (int row = 1; row <= CallerScreen::kRows; ++row)
    for (int col = 1; col <= CallerScreen::kCols; ++col)
      if (!CallerCellShows(shown.At(col, row), want.At(col, row))) return false;
  if (!cursor) return true;
  if (want.CursorKnown() != shown.CursorKnown() || want.WrapPending() != shown.WrapPending()) return false;
  if (want.CursorKnown() && (want.Col() != shown.Col() || want.Row() != shown.Row())) return false;
  return want.AttrInForce() == shown.AttrInForce();
}
