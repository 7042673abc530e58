#include "platform/ansi_interpreter.h"

#include <string_view>

#include "platform/pc_colors.h"

namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Moves only when the target lies inside the window; there is no clamping.
void MoveTo(Screen& screen, int x, int y) {
  const int width = screen.WindowRight() - screen.WindowLeft() + 1;
  const int height = screen.WindowBottom() - screen.WindowTop() + 1;
  if (x >= 1 && x <= width && y >= 1 && y <= height) screen.GotoXY(x, y);
}

// Reads the decimal digits at the front of `params` from `pos`; 0 when there are none.
// Large values saturate so that a long run of digits cannot overflow.
int TakeNumber(std::string_view params, size_t& pos) {
  long value = 0;
  while (pos < params.size() && IsDigit(static_cast<uint8_t>(params[pos]))) {
    if (value < 100000) value = value * 10 + (params[pos] - '0');
    ++pos;
  }
  return static_cast<int>(value);
}

// Parameters it does not know leave the colour as it is.
void ApplySgr(Screen& screen, int n) {
  const int a = SgrApplied(screen.Attr(), n);
  if (a >= 0) screen.SetAttr(static_cast<uint8_t>(a));
}

// A sequence with parameters.
void Final(Screen& screen, std::string_view params, uint8_t c) {
  size_t pos = 0;
  const int x = screen.WhereX();
  const int y = screen.WhereY();
  switch (c) {
    case 'A':
      MoveTo(screen, x, y - TakeNumber(params, pos));
      break;
    case 'B':
      MoveTo(screen, x, y + TakeNumber(params, pos));
      break;
    case 'C':
      MoveTo(screen, x + TakeNumber(params, pos), y);
      break;
    case 'D':
      MoveTo(screen, x - TakeNumber(params, pos), y);
      break;
    case 'H':
    case 'F': {
      const int row = TakeNumber(params, pos);
      if (pos < params.size() && params[pos] == ';') {
        ++pos;
        if (pos < params.size() && IsDigit(static_cast<uint8_t>(params[pos]))) {
          const int col = TakeNumber(params, pos);
          MoveTo(screen, col, row);
        }
      } else {
        MoveTo(screen, 1, row);
      }
      break;
    }
    case 'J':
      if (TakeNumber(params, pos) == 2) screen.ClearWindow();
      break;
    case 'm':
      for (;;) {
        ApplySgr(screen, TakeNumber(params, pos));
        if (pos < params.size() && params[pos] == ';') {
          ++pos;
          continue;
        }
        break;
      }
      break;
    default:
      break;
  }
}

// A sequence whose final byte came right after the '['.
void Bare(AnsiInterpreter& st, Screen& screen, uint8_t c) {
  switch (c) {
    case 's':
      st.SavedCursorRow = screen.WhereY();
      st.SavedCursorCol = screen.WhereX();
      break;
    case 'u':
      MoveTo(screen, st.SavedCursorCol, st.SavedCursorRow);
      break;
    case 'K':
      screen.ClearToEol();
      break;
    case 'H':
    case 'F':
      MoveTo(screen, 1, 1);
      break;
    case 'A':
      MoveTo(screen, screen.WhereX(), screen.WhereY() - 1);
      break;
    case 'B':
      MoveTo(screen, screen.WhereX(), screen.WhereY() + 1);
      break;
    case 'C':
      MoveTo(screen, screen.WhereX() + 1, screen.WhereY());
      break;
    case 'D':
      MoveTo(screen, screen.WhereX() - 1, screen.WhereY());
      break;
    default:
      break;
  }
}

}  // namespace


std::string AnsiColorSequence(uint8_t a) {
  std::string s = "\x1b[0";
  if (a & 0x80) s += ";5";
  if (a & 0x08) s += ";1";
  s += ";3";
  s += static_cast<char>('0' + PcAnsiColor(a));
  s += ";4";
  s += static_cast<char>('0' + PcAnsiColor(a >> 4));
  s += "m";
  return s;
}

std::string SgrResetForm(int attr) {
  std::string s = "\x1b[0";
  if (attr & 0x08) s += ";1";
  if (attr & 0x80) s += ";5";
  if ((attr & 7) != 7) {
    s += ";3";
    s += static_cast<char>('0' + PcAnsiColor(attr));
  }
  if ((attr >> 4 & 7) != 0) {
    s += ";4";
    s += static_cast<char>('0' + PcAnsiColor(attr >> 4));
  }
  return s + "m";
}

std::string SgrStep(int from, int to) {
  if (from == to) return "";
  std::string best = SgrResetForm(to);
  if (from < 0 || (from & 0x88 & ~to) != 0) return best;  // bold or blink can only be reset
  std::string parts;
  auto add = [&](const std::string& p) { parts += (parts.empty() ? "" : ";") + p; };
  if ((to & 0x08) && !(from & 0x08)) add("1");
  if ((to & 0x80) && !(from & 0x80)) add("5");
  if ((to & 7) != (from & 7)) add(std::string("3") + static_cast<char>('0' + PcAnsiColor(to)));
  if ((to >> 4 & 7) != (from >> 4 & 7)) add(std::string("4") + static_cast<char>('0' + PcAnsiColor(to >> 4)));
  const std::string inc = "\x1b[" + parts + "m";
  return inc.size() < best.size() ? inc : best;
}

void AnsiInterpreter::Feed(Screen& screen, uint8_t c) {
  const AnsiToken t = Tokens.Feed(c);
  switch (t.kind) {
    case AnsiToken::kNone:
      return;
    case AnsiToken::kByte:
      switch (t.byte) {
        case 0:
          return;
        case 8:
        case 127:
          if (screen.WhereX() > 1) {
            screen.Put(8);
            screen.Put(' ');
            screen.Put(8);
          }
          return;
        case 9:
          do {
            screen.Put(' ');
          } while (screen.WhereX() % 8 != 1);
          return;
        case 12:
          screen.ClearWindow();
          return;
        default:
          screen.Put(t.byte);
          return;
      }
    case AnsiToken::kEscByte:
      // Not a sequence: the ESC shows as its glyph, and so does what followed unless it was
      // another ESC, which may start one.
      screen.Put(27);
      if (t.byte != 27) screen.Put(t.byte);
      return;
    case AnsiToken::kCsi:
      if (t.params.empty())
        Bare(*this, screen, t.byte);
      else
        Final(screen, t.params, t.byte);
      return;
  }
}
