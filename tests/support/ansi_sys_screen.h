// An independent terminal for tests of the other kind than libvterm: a DOS ANSI.SYS-style screen
// of 80 x 25 cells that wraps at once after column 80 (and scrolls at once after the bottom-right
// cell), clamps relative moves at the edges, homes the cursor on "\e[2J" and clears in the colour
// in force. It knows what ANSI.SYS knows: CUP, CUU/CUD/CUF/CUB, SGR 0/1/5/30-37/40-47, ED 2, EL,
// save and restore, the cursor position report; BS does not rub out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

struct AnsiSysCell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
};

class AnsiSysScreen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  void Feed(std::string_view bytes);
  AnsiSysCell At(int col, int row) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  int CursorCol() const { return col_; }
  int CursorRow() const { return row_; }
  uint8_t Attr() const { return attr_; }
  int Bells() const { return bells_; }
  // What it answered (cursor position reports) since the last call.
  std::string TakeReplies() { return std::exchange(replies_, {}); }

 private:
  void Put(uint8_t c);
  void LineFeed();
  void Csi(char final);

  std::array<AnsiSysCell, kCols * kRows> cells_{};
  int col_ = 1, row_ = 1;
  int saved_col_ = 1, saved_row_ = 1;
  uint8_t attr_ = 7;
  int bells_ = 0;
  int state_ = 0;  // 0 text, 1 after ESC, 2 in CSI
  std::string params_;
  std::string replies_;
};
