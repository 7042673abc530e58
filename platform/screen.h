// The local text screen: 80 x 25 cells of code page 437 character and PC attribute, with an output
// window, a cursor and a current attribute, and the console writer that draws into it. This is the
// door's "video memory"; it does no I/O (the display mirrors it onto the sysop's terminal).
#pragma once

#include <array>
#include <cstdint>

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  Screen();

  // Cells by screen position, 1-based, column first. Out of range reads give a blank, writes nothing.
  Cell At(int col, int row) const;
  void Set(int col, int row, Cell cell);

  // Output window in screen coordinates (inclusive). The cursor is window-relative.
  void SetWindow(int x1, int y1, int x2, int y2);
  int WindowTop() const { return win_y1_; }
  int WindowBottom() const { return win_y2_; }
  int WindowLeft() const { return win_x1_; }
  int WindowRight() const { return win_x2_; }

  // Cursor, window-relative and 1-based. GotoXY outside the window is ignored (no clamping).
  void GotoXY(int x, int y);
  int WhereX() const { return cur_x_; }
  int WhereY() const { return cur_y_; }

  uint8_t Attr() const { return attr_; }
  void SetAttr(uint8_t attr) { attr_ = attr; }

  // The console writer: printable bytes drawn at the cursor, wrap at the window's right edge,
  // scroll at its bottom; BEL rings, BS steps left (not past column 1), CR and LF move.
  void Put(uint8_t c);
  void ClearWindow();  // blanks in the current attribute, cursor home
  void ClearToEol();   // from the cursor to the window's right edge

  bool CursorVisible() const { return cursor_visible_; }
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }

  // Count of bells rung so far; the display sounds one for each new one.
  uint64_t Bells() const { return bells_; }

  // Whole-screen copies, 4000 bytes: character then attribute for each cell in reading order.
  using Image = std::array<uint8_t, kCols * kRows * 2>;
  Image Save() const;
  void Restore(const Image& image);

 private:
  void LineFeed();
  void ScrollUp();

  std::array<Cell, kCols * kRows> cells_;
  int win_x1_ = 1, win_y1_ = 1, win_x2_ = kCols, win_y2_ = kRows;
  int cur_x_ = 1, cur_y_ = 1;
  uint8_t attr_ = 7;
  bool cursor_visible_ = true;
  uint64_t bells_ = 0;
};
