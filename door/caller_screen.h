// What the caller's terminal shows, worked out from exactly the bytes sent to it. The caller may
// have an ANSI.SYS-era terminal (wraps at once after column 80) or a VT-style one (wraps at the
// next character), and 24 or more rows; the model keeps only what both kinds agree on and forgets
// the rest: a cell, the cursor or the colour it cannot be sure of becomes unknown. A clear
// ("\e[2J" on black) makes the whole screen known again.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/ansi_tokenizer.h"

struct CallerCell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool known = false;
  bool operator==(const CallerCell&) const = default;
};

// Whether two known cells look alike to the caller: same character and colours, where a blank
// shows only its background and blink.
bool CallerCellsLookAlike(const CallerCell& a, const CallerCell& b);
// Whether a cell the caller has shows what `want` holds (or `want` holds nothing known).
inline bool CallerCellShows(const CallerCell& have, const CallerCell& want) {
  return !want.known || (have.known && CallerCellsLookAlike(have, want));
}

class CallerScreen {
 public:
  static constexpr int kCols = 80;
  // Rows every caller's terminal has; anything that reaches past them may scroll one terminal and
  // not another.
  static constexpr int kRows = 24;

  void Feed(uint8_t c);
  void Feed(std::string_view bytes) {
    for (const char c : bytes) Feed(static_cast<uint8_t>(c));
  }
  // Forgets everything: the next clear makes the screen known again.
  void Forget();

  const CallerCell& At(int col, int row) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  bool CursorKnown() const { return cursor_known_; }
  // After a write into column 80: the next character goes to column 1 of the next row on both
  // kinds of terminal, but no move or line end means the same on both.
  bool WrapPending() const { return pending_; }
  // The cursor is known to stand on a cell, no wrap pending.
  bool Placed() const { return cursor_known_ && !pending_; }
  bool CursorAt(int col, int row) const { return Placed() && col_ == col && row_ == row; }
  int Col() const { return col_; }
  int Row() const { return row_; }
  int AttrInForce() const { return attr_; }  // -1 unknown
  uint64_t Bells() const { return bells_; }
  // Inside an escape sequence the bytes fed so far have not finished.
  bool InSequence() const { return tokens_.InSequence(); }
  // Counts every loss of certainty (a cell, the cursor or the colour becoming unknown).
  uint64_t Losses() const { return losses_; }

  // For the frame function: a cursor it has placed, a colour it has set.
  void SetCursor(int col, int row);
  void SetAttr(int attr) { attr_ = attr; }
  // A cell the door paints as it is, cursor and colour untouched.
  void Paint(int col, int row, uint8_t ch, uint8_t attr) {
    CellAt(col, row) = CallerCell{ch, attr, true};
    maybe_known_ = true;
  }
  // What a clear and a move home ("\e[2J\e[H") leave.
  void Clear() {
    ClearAll();
    SetCursor(1, 1);
  }

 private:
  CallerCell& CellAt(int col, int row) { return cells_[(row - 1) * kCols + (col - 1)]; }
  void Control(uint8_t c);
  void Print(uint8_t c);
  void Csi(char final);
  void ReadParams(std::string_view params);
  void LoseCursor();
  void LoseAll();
  void LoseAllAndColour();
  void ClearAll();
  void Blank(size_t from, size_t to);
  int Param(int i, int dflt) const;

  std::array<CallerCell, kCols * kRows> cells_{};
  bool maybe_known_ = false;  // false: no cell is known, nothing for a loss to go through
  int col_ = 1, row_ = 1;
  bool cursor_known_ = false;
  bool pending_ = false;
  int attr_ = -1;
  uint64_t bells_ = 0;
  uint64_t losses_ = 0;
  AnsiTokenizer tokens_;
  std::array<int, 16> params_{};
  int nparams_ = 0;
};
