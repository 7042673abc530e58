// Puts a picture on the sysop's screen and the caller's: the cells are painted on the local screen
// and the caller gets, as one update, only what they change on the screen it shows.
#pragma once

#include "screens/drawing.h"

struct Door;

// Paints every painted cell of `art` on the rows every caller's terminal has, then leaves the cursor at
// (end_col, end_row) and, unless `end_attr` is -1, that colour in force.
void PaintScreen(Door& door, const Canvas& art, int end_col, int end_row, int end_attr = -1);
