#include "platform/display_diff.h"

#include <gtest/gtest.h>

namespace {

void Put(CellGrid* g, int col, int row, char ch, uint8_t attr = 7) {
  (*g)[(row - 1) * Screen::kCols + (col - 1)] = Cell{static_cast<uint8_t>(ch), attr};
}

// Every changed visible cell is in exactly one run, and runs start and end on changes.
void ExpectCovers(const CellGrid& a, const CellGrid& b, const std::vector<DiffRun>& runs, int cols, int rows) {
  std::vector<int> hits(Screen::kCols * Screen::kRows, 0);
  for (const DiffRun& r : runs) {
    ASSERT_GE(r.len, 1);
    ASSERT_LE(r.col + r.len - 1, cols);
    ASSERT_LE(r.row, rows);
    const size_t first = (r.row - 1) * Screen::kCols + (r.col - 1);
    EXPECT_NE(a[first], b[first]) << "run starts on an unchanged cell";
    EXPECT_NE(a[first + r.len - 1], b[first + r.len - 1]) << "run ends on an unchanged cell";
    for (int i = 0; i < r.len; ++i) ++hits[first + i];
  }
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col) {
      const size_t i = (row - 1) * Screen::kCols + (col - 1);
      const bool visible = col <= cols && row <= rows;
      if (a[i] != b[i] && visible) {
        EXPECT_EQ(hits[i], 1) << col << "," << row;
      }
      if (!visible) {
        EXPECT_EQ(hits[i], 0) << col << "," << row;
      }
    }
}

}  // namespace

TEST(DisplayDiff, SameGridsNeedNothing) {
  CellGrid a{};
  EXPECT_TRUE(DiffGrids(a, a, 80, 25).empty());
}

TEST(DisplayDiff, RunsMergeAcrossShortGapsOnly) {
  CellGrid a{}, b{};
  Put(&b, 1, 1, 'x');
  Put(&b, 6, 1, 'y');   // gap of 4: merged
  Put(&b, 12, 1, 'z');  // gap of 5: a new run
  Put(&b, 80, 1, 'e');
  Put(&b, 1, 2, 'n');   // never across rows
  Put(&b, 3, 25, 'c', 0x1F);  // the attribute alone changed the cell
  const auto runs = DiffGrids(a, b, 80, 25);
  const std::vector<DiffRun> want = {{1, 1, 6}, {1, 12, 1}, {1, 80, 1}, {2, 1, 1}, {25, 3, 1}};
  EXPECT_EQ(runs, want);
  ExpectCovers(a, b, runs, 80, 25);
}

TEST(DisplayDiff, OnlyWhatASmallTerminalShows) {
  CellGrid a{}, b{};
  Put(&b, 50, 10, 'v');
  Put(&b, 61, 10, 'h');  // beyond 60 columns
  Put(&b, 5, 21, 'h');   // beyond 20 rows
  const auto runs = DiffGrids(a, b, 60, 20);
  EXPECT_EQ(runs, (std::vector<DiffRun>{{10, 50, 1}}));
  EXPECT_EQ(FullRuns(60, 20).size(), 20u);
  EXPECT_EQ(FullRuns(200, 100).size(), 25u);
  EXPECT_EQ(FullRuns(200, 100)[0].len, 80);
}

TEST(DisplayDiff, RandomGridsAreCoveredExactly) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 50; ++round) {
    CellGrid a{}, b{};
    for (auto& c : a) c = Cell{static_cast<uint8_t>('a' + next() % 3), 7};
    b = a;
    for (int k = 0; k < 200; ++k) b[next() % b.size()].ch = static_cast<uint8_t>('a' + next() % 3);
    const int cols = 1 + next() % 100, rows = 1 + next() % 30;
    ExpectCovers(a, b, DiffGrids(a, b, cols, rows), std::min(cols, 80), std::min(rows, 25));
  }
}
