#include "door/caller_screen.h"

#include <algorithm>

namespace {
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

bool CallerCellsLookAlike(const CallerCell& a, const CallerCell& b) {
  if (a.ch != b.ch) return false;
  const uint8_t mask = a.ch == ' ' ? 0xF0 : 0xFF;
  return ((a.attr ^ b.attr) & mask) == 0;
}

void CallerScreen::Forget() {
  LoseAll();
  attr_ = -1;
  esc_ = 0;
}

void CallerScreen::LoseCursor() {
  if (cursor_known_ || pending_) ++losses_;
  cursor_known_ = false;
  pending_ = false;
}

void CallerScreen::LoseAll() {
  LoseCursor();
  bool any = false;
  for (CallerCell& c : cells_) {
    any = any || c.known;
    c.known = false;
  }
  if (any) ++losses_;
}

void CallerScreen::SetCursor(int col, int row) {
  col_ = col;
  row_ = row;
  cursor_known_ = true;
  pending_ = false;
}

int CallerScreen::Param(int i, int dflt) const {
  if (i >= nparams_ || params_[i] == 0) return dflt;
  return params_[i];
}

void CallerScreen::Feed(uint8_t c) {
  if (esc_ == 1) {
    esc_ = 0;
    if (c == '[') {
      esc_ = 2;
      params_.fill(0);
      nparams_ = 0;
      param_digit_ = false;
      param_bad_ = false;
      return;
    }
    LoseAll();  // a lone ESC shows as a glyph on some terminals and starts something on others
    if (c == 27) esc_ = 1;
    return;
  }
  if (esc_ == 2) {
    if (c >= '0' && c <= '9') {
      if (nparams_ == 0) nparams_ = 1;
      int& p = params_[static_cast<size_t>(nparams_ - 1)];
      p = std::min(p * 10 + (c - '0'), 9999);
      param_digit_ = true;
      return;
    }
    if (c == ';') {
      if (nparams_ == 0) nparams_ = 1;
      if (nparams_ < static_cast<int>(params_.size()))
        ++nparams_;
      else
        param_bad_ = true;
      return;
    }
    if (c >= 0x40 && c <= 0x7E) {
      esc_ = 0;
      if (param_bad_)
        LoseAll();
      else
        Csi(static_cast<char>(c));
      return;
    }
    param_bad_ = true;  // private markers and intermediates: nothing the door means to send
    return;
  }
  switch (c) {
    case 27:
      esc_ = 1;
      return;
    case 7:
      ++bells_;
      return;
    case 8:
      if (pending_ || !cursor_known_) {
        LoseCursor();
        return;
      }
      if (col_ > 1) --col_;
      // Some terminals rub the character out; the door always writes it again.
      if (At(col_, row_).known) {
        At(col_, row_).known = false;
        ++losses_;
      }
      return;
    case 13:
      if (pending_) {
        LoseCursor();  // column 1 of this row on one kind, of the next on the other
        return;
      }
      col_ = 1;
      return;
    case 10:
      if (!cursor_known_ && !pending_) {
        LoseAll();  // from the bottom row it scrolls
        return;
      }
      if (pending_) {
        LoseCursor();
        return;
      }
      if (row_ >= kRows) {
        LoseAll();  // the screen may have scrolled
        return;
      }
      ++row_;
      return;
    default:
      break;
  }
  if (c < 32 || c == 127) {
    LoseAll();  // glyph on one terminal, control on another
    return;
  }
  Print(c);
}

void CallerScreen::Print(uint8_t c) {
  if (!cursor_known_ && !pending_) {
    LoseAll();
    return;
  }
  if (pending_) {
    pending_ = false;
    col_ = 1;
    if (++row_ > kRows) {
      LoseAll();
      return;
    }
  }
  CallerCell& cell = At(col_, row_);
  if (attr_ < 0) {
    if (cell.known) ++losses_;
    cell.known = false;
  } else {
    cell = CallerCell{c, static_cast<uint8_t>(attr_), true};
  }
  if (col_ < kCols) {
    ++col_;
    return;
  }
  if (row_ == kRows) {
    LoseAll();  // an immediate-wrap terminal scrolls now, a deferred one at the next character
    return;
  }
  pending_ = true;
}

void CallerScreen::Csi(char final) {
  const int n = Param(0, 1);
  switch (final) {
    case 'H':
    case 'f': {
      const int row = Param(0, 1), col = std::min(Param(1, 1), kCols);
      if (row > kRows) {
        LoseCursor();
        return;
      }
      SetCursor(col, row);
      return;
    }
    case 'A':
    case 'B':
    case 'C':
    case 'D': {
      if (pending_ || !cursor_known_) {
        LoseCursor();
        return;
      }
      if (final == 'A') row_ = std::max(1, row_ - n);
      if (final == 'C') col_ = std::min(kCols, col_ + n);
      if (final == 'D') col_ = std::max(1, col_ - n);
      if (final == 'B') {
        if (row_ + n > kRows) {
          LoseCursor();
          return;
        }
        row_ += n;
      }
      return;
    }
    case 'm': {
      if (nparams_ == 0) {
        if (attr_ >= 0) ++losses_;
        attr_ = -1;  // "\e[m": a reset on most terminals, nothing on some
        return;
      }
      for (int i = 0; i < nparams_; ++i) {
        const int p = params_[static_cast<size_t>(i)];
        if (p == 0) {
          attr_ = 7;
        } else if (attr_ < 0) {
          continue;
        } else if (p == 1) {
          attr_ |= 0x08;
        } else if (p == 5) {
          attr_ |= 0x80;
        } else if (p >= 30 && p <= 37) {
          attr_ = (attr_ & ~0x07) | kAnsiToPc[p - 30];
        } else if (p >= 40 && p <= 47) {
          attr_ = (attr_ & ~0x70) | kAnsiToPc[p - 40] << 4;
        } else {
          ++losses_;
          attr_ = -1;
        }
      }
      return;
    }
    case 'J': {
      if (Param(0, 0) != 2) {
        LoseAll();
        return;
      }
      LoseCursor();  // ANSI.SYS homes the cursor, a VT terminal does not
      // Cleared in the colour in force, or in the default one: the same only on black.
      const bool sure = attr_ >= 0 && (attr_ & 0xF0) == 0;
      bool lost = false;
      for (CallerCell& cell : cells_) {
        lost = lost || (cell.known && !sure);
        cell = CallerCell{' ', static_cast<uint8_t>(sure ? attr_ : 7), sure};
      }
      if (lost) ++losses_;
      return;
    }
    case 'K': {
      if (Param(0, 0) != 0 || pending_ || !cursor_known_) {
        LoseAll();
        return;
      }
      const bool sure = attr_ >= 0 && (attr_ & 0xF0) == 0;
      for (int col = col_; col <= kCols; ++col) {
        CallerCell& cell = At(col, row_);
        if (cell.known && !sure) ++losses_;
        cell = CallerCell{' ', static_cast<uint8_t>(sure ? attr_ : 7), sure};
      }
      return;
    }
    default:
      LoseAll();
      return;
  }
}
