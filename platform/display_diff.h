// What changed between two pictures of the screen, as runs of cells to send. Pure.
#pragma once

#include <array>
#include <vector>

#include "platform/screen.h"

using CellGrid = std::array<Cell, Screen::kCols * Screen::kRows>;

// A row-wise stretch of cells to draw: columns col .. col + len - 1 of `row`, 1-based.
struct DiffRun {
  int row = 1;
  int col = 1;
  int len = 0;
  bool operator==(const DiffRun&) const = default;
};

// Unchanged cells between two changes on a row are sent again when there are at most this many:
// redrawing a few glyphs is shorter than moving the cursor past them.
constexpr int kDiffMergeGap = 4;

CellGrid GridOf(const Screen& screen);

// The runs that turn `before` into `after` within the visible `cols` x `rows` (each clipped to
// 1..80 and 1..25), in reading order. Every changed visible cell lies in exactly one run.
std::vector<DiffRun> DiffGrids(const CellGrid& before, const CellGrid& after, int cols, int rows);

// Every visible cell, one run per row (a full redraw).
std::vector<DiffRun> FullRuns(int cols, int rows);
