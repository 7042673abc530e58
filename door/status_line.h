// The sysop's status line on rows 24-25: what it shows is computed from the caller data and the
// door clock each time it is drawn.
#pragma once

#include <string>
#include <vector>

#include "door/caller_data.h"
#include "platform/screen.h"

struct Door;

// One text on a status row: column 1-80, row 1 or 2 of the status window.
struct StatusText {
  int col = 1;
  int row = 1;
  std::string text;
};

// The texts of the status rows for this caller after minutes_on minutes.
std::vector<StatusText> StatusLineView(const CallerData& caller, int minutes_on, bool help_page);

// Draws the view for the caller now on the status rows of screen, keeping its cursor, colour and
// window; clear blanks the rows first.
void DrawStatusLine(Door& door, Screen& screen, bool clear);
