#include "platform/display_diff.h"

#include <algorithm>

CellGrid GridOf(const Screen& screen) {
  CellGrid grid;
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col)
      grid[(row - 1) * Screen::kCols + (col - 1)] = screen.At(col, row);
  return grid;
}

std::vector<DiffRun> DiffGrids(const CellGrid& before, const CellGrid& after, int cols, int rows) {
  cols = std::clamp(cols, 0, Screen::kCols);
  rows = std::clamp(rows, 0, Screen::kRows);
  std::vector<DiffRun> runs;
  for (int row = 1; row <= rows; ++row) {
    const size_t base = static_cast<size_t>(row - 1) * Screen::kCols;
    DiffRun run;
    int last_changed = 0;  // column of the last changed cell of the open run
    for (int col = 1; col <= cols; ++col) {
      if (before[base + col - 1] == after[base + col - 1]) continue;
      if (run.len > 0 && col - last_changed - 1 <= kDiffMergeGap) {
        run.len = col - run.col + 1;
      } else {
        if (run.len > 0) runs.push_back(run);
        run = DiffRun{row, col, 1};
      }
      last_changed = col;
    }
    if (run.len > 0) runs.push_back(run);
  }
  return runs;
}

std::vector<DiffRun> FullRuns(int cols, int rows) {
  cols = std::clamp(cols, 0, Screen::kCols);
  rows = std::clamp(rows, 0, Screen::kRows);
  std::vector<DiffRun> runs;
  if (cols == 0) return runs;
  for (int row = 1; row <= rows; ++row) runs.push_back(DiffRun{row, 1, cols});
  return runs;
}
