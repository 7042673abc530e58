// Rectangles of the sysop's screen saved and put back, and a saved screen sent again to both
// sides (after the chat and the shell).
#pragma once

#include <cstdint>

#include "platform/screen.h"

struct Door;

// In screen coordinates, inclusive; two bytes per cell, rows without gaps.
void SaveScreenRect(Door& door, int x1, int y1, int x2, int y2, uint8_t* buffer);
void RestoreScreenRect(Door& door, int x1, int y1, int x2, int y2, const uint8_t* buffer);
void ReplayScreen(Door& door, const Screen::Image& saved, int col, int row, int fg, int bg);
