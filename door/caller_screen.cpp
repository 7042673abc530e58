#include "door/caller_screen.h"

#include <algorithm>

#include "platform/pc_colors.h"

bool CallerCellsLookAlike(const CallerCell& a, const CallerCell& b) {
  if (a.ch != b.ch) return false;
  const uint8_t mask = a.ch == ' ' ? 0xF0 : 0xFF;
  return ((a.attr ^ b.attr) & mask) == 0;
}

void CallerScreen::Forget() {
  LoseAllAndColour();
  tokens_ = AnsiTokenizer{};
}

void CallerScreen::LoseCursor() {
  if (cursor_known_ || pending_) ++losses_;
  cursor_known_ = false;
  pending_ = false;
}

void CallerScreen::LoseAll() {
  LoseCursor();
  if (!maybe_known_) return;
  maybe_known_ = false;
  bool any = false;
  for (CallerCell& c : cells_) {
    any = any || c.known;
    c.known = false;
  }
  if (any) ++losses_;
}

void CallerScreen::LoseAllAndColour() {
  LoseAll();
  if (attr_ >= 0) ++losses_;
  attr_ = -1;
}

// Cells [from, to) in reading order erased: in the colour in force, or in the default one, which
// are the same only on black.
void CallerScreen::Blank(size_t from, size_t to) {
  const bool sure = attr_ >= 0 && (attr_ & 0xF0) == 0;
  bool lost = false;
  for (size_t i = from; i < to; ++i) {
    lost = lost || (cells_[i].known && !sure);
    cells_[i] = CallerCell{' ', static_cast<uint8_t>(sure ? attr_ : 7), sure};
  }
  if (lost) ++losses_;
  maybe_known_ = maybe_known_ || sure;
}

void CallerScreen::ClearAll() {
  LoseCursor();  // ANSI.SYS homes the cursor, a VT terminal does not
  Blank(0, cells_.size());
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

void CallerScreen::ReadParams(std::string_view params) {
  params_.fill(0);
  nparams_ = params.empty() ? 0 : 1;
  for (const char c : params) {
    if (c == ';') {
      ++nparams_;
      continue;
    }
    int& p = params_[static_cast<size_t>(nparams_ - 1)];
    p = std::min(p * 10 + (c - '0'), 9999);
  }
}

void CallerScreen::Feed(uint8_t c) {
  const AnsiToken t = tokens_.Feed(c);
  switch (t.kind) {
    case AnsiToken::kNone:
      return;
    case AnsiToken::kByte:
      Control(t.byte);
      return;
    case AnsiToken::kEscByte:
      LoseAllAndColour();  // a lone ESC shows as a glyph on some terminals and starts something on others
      return;
    case AnsiToken::kCsi: {
      // What a terminal may read otherwise than the door's own interpreter: a sequence cut
      // short, too long, with more parameters than are kept, or ended by anything but a final
      // byte (private markers, intermediates, a control byte inside it).
      const bool odd = t.cut || t.byte < 0x40 || t.byte > 0x7E ||
                       static_cast<size_t>(std::count(t.params.begin(), t.params.end(), ';')) >= params_.size();
      if (odd) {
        LoseAllAndColour();
        return;
      }
      ReadParams(t.params);
      Csi(static_cast<char>(t.byte));
      return;
    }
  }
}

void CallerScreen::Control(uint8_t c) {
  switch (c) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (!Placed()) {
        LoseCursor();
        return;
      }
      if (col_ > 1) --col_;
      // Some terminals rub the character out; the door always writes it again.
      if (CellAt(col_, row_).known) {
        CellAt(col_, row_).known = false;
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
  CallerCell& cell = CellAt(col_, row_);
  if (attr_ < 0) {
    if (cell.known) ++losses_;
    cell.known = false;
  } else {
    cell = CallerCell{c, static_cast<uint8_t>(attr_), true};
    maybe_known_ = true;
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
      if (!Placed()) {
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
        if (attr_ < 0 && p != 0) continue;  // only a reset makes an unknown colour known
        attr_ = SgrApplied(attr_, p);
        if (attr_ < 0) ++losses_;
      }
      return;
    }
    case 'J': {
      if (Param(0, 0) != 2) {
        LoseAll();
        return;
      }
      ClearAll();
      return;
    }
    case 'K': {
      if (Param(0, 0) != 0 || !Placed()) {
        LoseAll();
        return;
      }
      const auto start = static_cast<size_t>((row_ - 1) * kCols);
      Blank(start + static_cast<size_t>(col_ - 1), start + kCols);
      return;
    }
    default:
      LoseAll();
      return;
  }
}
