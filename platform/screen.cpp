#include "platform/screen.h"

#include <algorithm>

Screen::Screen() { cells_.fill(Cell{}); }

Cell Screen::At(int col, int row) const {
  if (col < 1 || col > kCols || row < 1 || row > kRows) return Cell{};
  return cells_[(row - 1) * kCols + (col - 1)];
}

void Screen::Set(int col, int row, Cell cell) {
  if (col < 1 || col > kCols || row < 1 || row > kRows) return;
  cells_[(row - 1) * kCols + (col - 1)] = cell;
}

void Screen::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kCols || y2 > kRows || x1 > x2 || y1 > y2) return;
  win_x1_ = x1;
  win_y1_ = y1;
  win_x2_ = x2;
  win_y2_ = y2;
  cur_x_ = 1;
  cur_y_ = 1;
}

void Screen::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > win_x2_ - win_x1_ + 1 || y > win_y2_ - win_y1_ + 1) return;
  cur_x_ = x;
  cur_y_ = y;
}

void Screen::ScrollUp() {
  for (int row = win_y1_; row < win_y2_; ++row)
    for (int col = win_x1_; col <= win_x2_; ++col) Set(col, row, At(col, row + 1));
  for (int col = win_x1_; col <= win_x2_; ++col) Set(col, win_y2_, Cell{' ', attr_});
}

void Screen::LineFeed() {
  if (cur_y_ < win_y2_ - win_y1_ + 1)
    ++cur_y_;
  else
    ScrollUp();
}

void Screen::Put(uint8_t c) {
  switch (c) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (cur_x_ > 1) --cur_x_;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      cur_x_ = 1;
      return;
    default:
      break;
  }
  Set(win_x1_ + cur_x_ - 1, win_y1_ + cur_y_ - 1, Cell{c, attr_});
  if (cur_x_ < win_x2_ - win_x1_ + 1) {
    ++cur_x_;
  } else {
    cur_x_ = 1;
    LineFeed();
  }
}

void Screen::ClearWindow() {
  for (int row = win_y1_; row <= win_y2_; ++row)
    for (int col = win_x1_; col <= win_x2_; ++col) Set(col, row, Cell{' ', attr_});
  cur_x_ = 1;
  cur_y_ = 1;
}

void Screen::ClearToEol() {
  const int row = win_y1_ + cur_y_ - 1;
  for (int col = win_x1_ + cur_x_ - 1; col <= win_x2_; ++col) Set(col, row, Cell{' ', attr_});
}

Screen::Image Screen::Save() const {
  Image image{};
  for (size_t i = 0; i < cells_.size(); ++i) {
    image[2 * i] = cells_[i].ch;
    image[2 * i + 1] = cells_[i].attr;
  }
  return image;
}

void Screen::Restore(const Image& image) {
  for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = Cell{image[2 * i], image[2 * i + 1]};
}
