// The sysop's glass: the local Screen mirrored onto a terminal. The escapes come from terminfo
// (ncursesw's terminfo layer) without curses' screen management, so nothing switches to the
// alternate screen: what the door showed last stays on the terminal after it ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display_diff.h"

class Terminfo;

// The sequences a terminal needs for our drawing.
struct TermCaps {
  int colors = 8;
  bool eat_newline_glitch = true;  // xenl: writing the last column does not wrap yet
  std::string sgr0 = "\x1b[m", bold = "\x1b[1m", blink = "\x1b[5m", reverse = "\x1b[7m";
  std::string clear = "\x1b[H\x1b[2J", civis = "\x1b[?25l", cnorm = "\x1b[?25h", bel = "\a";
  std::string cup;             // terminfo cursor_address; empty means ECMA-48 CUP
  std::string setaf, setab;    // terminfo colour setters; empty means SGR 30+n / 40+n
  // The entry the strings came from: the plain ones above are already as tputs sends them, the
  // parameterised ones go through it when used.
  std::shared_ptr<const Terminfo> terminfo;

  // From terminfo for `term` (setupterm on `fd`); false (and ANSI defaults kept) when unknown.
  bool LoadTerminfo(const char* term, int fd);
  // 0-based row and column.
  std::string MoveTo(int row, int col) const;
  std::string Foreground(int color) const;
  std::string Background(int color) const;
};

class TerminalRenderer {
 public:
  // `utf8`: glyphs go out as UTF-8; otherwise in the locale's multibyte form, ASCII at worst.
  TerminalRenderer(TermCaps caps, bool utf8);

  // Bytes that bring the terminal (term_cols x term_rows) from what it shows to `grid` with the
  // cursor at col,row (1-based screen position) shown or hidden, and `bells` rings.
  std::string Frame(const CellGrid& grid, int cursor_col, int cursor_row, bool cursor_visible, int bells,
                    int term_cols, int term_rows);
  // The next frame redraws everything (size changed, a shell ran, the terminal was left).
  void Invalidate() { valid_ = false; }
  // Bytes that hand the terminal back: plain colours, cursor shown on the line after the last
  // thing drawn, so the picture stays readable above the prompt.
  std::string Leave(int term_cols, int term_rows);
  // Bytes before a shell: plain colours and a visible cursor where the door left it.
  std::string Suspend();

  const std::string& Glyph(uint8_t byte) const { return glyphs_[byte]; }
  const std::string& Sgr(uint8_t attr) const { return sgr_[attr]; }
  const CellGrid& Shown() const { return shown_; }

  // The console needs 80 x 25; a smaller one is told so in one line in place of a cut picture.
  static std::string TooSmallLine(int term_cols, int term_rows);

 private:
  TermCaps caps_;
  std::array<std::string, 256> glyphs_;
  std::array<std::string, 256> sgr_;
  CellGrid shown_{};
  bool valid_ = false;
  int shown_cols_ = 0, shown_rows_ = 0;
  int attr_ = -1;           // attribute in force on the terminal, -1 unknown
  int cursor_state_ = -1;   // 1 shown, 0 hidden, -1 unknown
  int cursor_col_ = 0, cursor_row_ = 0;  // where the terminal's cursor is, 0 unknown
  int told_cols_ = 0, told_rows_ = 0;    // the size the too-small line was shown for, 0 none
};

// What goes to the sysop's terminal, so that no write ever waits for it: bytes it does not take
// at once wait here and go out at the next chance. A terminal that stops reading (a stalled ssh
// session, a suspended terminal) lets the queue grow to its limit; then the queue is dropped and
// the terminal is behind: nothing more is queued until it reads again and is drawn whole.
class DisplayQueue {
 public:
  // Takes up to n bytes without waiting: returns how many, 0 when none fit now, -1 when the
  // terminal is gone.
  using Writer = std::function<long(const char* data, size_t n)>;
  static constexpr size_t kDefaultLimit = 64 * 1024;  // two whole pictures and more
  explicit DisplayQueue(Writer writer, size_t limit = kDefaultLimit)
      : writer_(std::move(writer)), limit_(limit) {}

  // Queues the bytes (nothing while behind) and sends what the terminal takes.
  void Add(std::string_view bytes);
  // Sends what the terminal takes of the queue now.
  void Flush();
  bool Pending() const { return !queue_.empty(); }
  bool Behind() const { return behind_; }
  bool Gone() const { return gone_; }
  // The terminal reads again: the caller draws it whole next.
  void Resume() { behind_ = false; }
  // Bytes dropped so far (whole queues given up on).
  uint64_t Dropped() const { return dropped_; }

 private:
  Writer writer_;
  size_t limit_;
  std::string queue_;
  bool behind_ = false;
  bool gone_ = false;
  uint64_t dropped_ = 0;
};
