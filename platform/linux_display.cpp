#include "platform/linux_display.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <vector>

#include "platform/cp437.h"
#include "platform/linux_terminfo.h"
#include "platform/screen.h"
#include "platform/pc_colors.h"

namespace {

constexpr int kMaxBellsPerFrame = 16;  // a burst rings a few times, never for seconds

// What to draw when the locale cannot show a glyph.
char AsciiFallback(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  switch (b) {
    case 0: return ' ';
    case 0xFF: return ' ';
    case 0x10: case 0x1A: return '>';
    case 0x11: case 0x1B: return '<';
    case 0x18: case 0x1E: return '^';
    case 0x19: case 0x1F: return 'v';
    case 0x07: case 0xF9: case 0xFA: return '.';
    case 0xF8: return 'o';
    default: break;
  }
  if (b == 0xB3 || b == 0xBA) return '|';
  if (b == 0xC4 || b == 0xCD) return '-';
  if (b >= 0xB4 && b <= 0xDA) return '+';
  if ((b >= 0xB0 && b <= 0xB2) || (b >= 0xDB && b <= 0xDF) || b == 0xFE) return '#';
  return '?';
}

bool Blank(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) && (cell.attr & 0x70) == 0;
}

}  // namespace

bool TermCaps::LoadTerminfo(const char* term, int fd) {
  terminfo = Terminfo::Load(term, fd);
  if (!terminfo) return false;
  colors = terminfo->Number("colors");
  eat_newline_glitch = terminfo->Flag("xenl");
  // The plain capabilities as tputs sends them; an absent one sends nothing.
  auto take = [&](const char* name, std::string* into) { *into = terminfo->Put(terminfo->String(name)); };
  take("sgr0", &sgr0);
  take("bold", &bold);
  take("blink", &blink);
  take("rev", &reverse);
  take("clear", &clear);
  take("civis", &civis);
  take("cnorm", &cnorm);
  take("bel", &bel);
  cup = terminfo->String("cup");
  setaf = terminfo->String("setaf");
  setab = terminfo->String("setab");
  if (clear.empty()) clear = "\x1b[H\x1b[2J";
  return true;
}

std::string TermCaps::MoveTo(int row, int col) const {
  if (!cup.empty() && terminfo) return terminfo->Param(cup, row, col);
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

std::string TermCaps::Foreground(int color) const {
  if (!setaf.empty() && terminfo) return terminfo->Param(setaf, color);
  return "\x1b[" + std::to_string(color < 8 ? 30 + color : 90 + color - 8) + "m";
}

std::string TermCaps::Background(int color) const {
  if (!setab.empty() && terminfo) return terminfo->Param(setab, color);
  return "\x1b[" + std::to_string(40 + color) + "m";
}

TerminalRenderer::TerminalRenderer(TermCaps caps, bool utf8) : caps_(std::move(caps)) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    if (utf8) {
      glyphs_[b] = Cp437GlyphUtf8(byte);
    } else {
      char buf[MB_LEN_MAX];
      std::mbstate_t state{};
      const char32_t cp = byte == 0 ? U' ' : Cp437ToUnicode(byte);
      const size_t n = std::wcrtomb(buf, static_cast<wchar_t>(cp), &state);
      glyphs_[b] = n == static_cast<size_t>(-1) ? std::string(1, AsciiFallback(byte)) : std::string(buf, n);
    }
    // Colour: 16 foregrounds (bright ones as colours 8-15 where the terminal has them, as bold
    // otherwise), 8 backgrounds, blink.
    const int fg = b & 15, bg = (b >> 4) & 7;
    std::string sgr = caps_.sgr0;
    const bool colour = caps_.colors >= 8 || (caps_.colors < 0 && caps_.setaf.empty());
    if (colour) {
      if (caps_.colors >= 16) {
        sgr += caps_.Foreground(PcAnsiColor(fg) + (fg & 8));
      } else {
        if (fg & 8) sgr += caps_.bold;
        sgr += caps_.Foreground(PcAnsiColor(fg));
      }
      sgr += caps_.Background(PcAnsiColor(bg));
    } else {
      if (fg & 8) sgr += caps_.bold;
      if (bg != 0) sgr += caps_.reverse;
    }
    if (b & 0x80) sgr += caps_.blink;
    sgr_[b] = std::move(sgr);
  }
}

std::string TerminalRenderer::Frame(const CellGrid& grid, int cursor_col, int cursor_row, bool cursor_visible,
                                    int bells, int term_cols, int term_rows) {
  std::string out;
  if (term_cols < Screen::kCols || term_rows < Screen::kRows) {
    // Part of the picture would be missing without a word (the status rows first): the sysop is
    // told once what is wrong, and the picture comes whole when the window is large enough.
    if (term_cols != told_cols_ || term_rows != told_rows_) {
      out += caps_.sgr0 + caps_.clear + caps_.cnorm + TooSmallLine(term_cols, term_rows) + "\r\n";
      told_cols_ = term_cols;
      told_rows_ = term_rows;
    }
    valid_ = false;
    attr_ = -1;
    cursor_state_ = 1;
    cursor_col_ = cursor_row_ = 0;
    for (int i = 0; i < std::min(bells, kMaxBellsPerFrame); ++i) out += caps_.bel;
    return out;
  }
  told_cols_ = told_rows_ = 0;
  const int vis_cols = std::min(term_cols, Screen::kCols);
  const int vis_rows = std::min(term_rows, Screen::kRows);
  if (term_cols != shown_cols_ || term_rows != shown_rows_) valid_ = false;
  std::vector<DiffRun> runs;
  if (!valid_) {
    out += caps_.sgr0;
    out += caps_.clear;
    attr_ = -1;
    cursor_col_ = cursor_row_ = 1;
    runs = FullRuns(vis_cols, vis_rows);
  } else {
    runs = DiffGrids(shown_, grid, vis_cols, vis_rows);
  }
  for (const DiffRun& run : runs) {
    int len = run.len;
    // Without xenl, writing the bottom-right cell scrolls the terminal: leave that one cell out.
    if (!caps_.eat_newline_glitch && run.row == term_rows && run.col + len - 1 == term_cols) --len;
    if (len <= 0) continue;
    if (cursor_row_ != run.row || cursor_col_ != run.col) out += caps_.MoveTo(run.row - 1, run.col - 1);
    for (int col = run.col; col < run.col + len; ++col) {
      const Cell& cell = grid[(run.row - 1) * Screen::kCols + (col - 1)];
      if (cell.attr != attr_) {
        out += sgr_[cell.attr];
        attr_ = cell.attr;
      }
      out += glyphs_[cell.ch];
    }
    cursor_row_ = run.row;
    cursor_col_ = run.col + len;
    if (cursor_col_ > term_cols) cursor_col_ = cursor_row_ = 0;  // pending wrap: position unsure
  }
  shown_ = grid;
  valid_ = true;
  shown_cols_ = term_cols;
  shown_rows_ = term_rows;

  const bool show = cursor_visible && cursor_col >= 1 && cursor_row >= 1 && cursor_col <= vis_cols &&
                    cursor_row <= vis_rows;
  if (show) {
    if (cursor_col_ != cursor_col || cursor_row_ != cursor_row) {
      out += caps_.MoveTo(cursor_row - 1, cursor_col - 1);
      cursor_col_ = cursor_col;
      cursor_row_ = cursor_row;
    }
    if (cursor_state_ != 1) out += caps_.cnorm;
    cursor_state_ = 1;
  } else {
    if (cursor_state_ != 0) out += caps_.civis;
    cursor_state_ = 0;
  }
  for (int i = 0; i < std::min(bells, kMaxBellsPerFrame); ++i) out += caps_.bel;
  return out;
}

std::string TerminalRenderer::TooSmallLine(int term_cols, int term_rows) {
  std::string line = "Vellora needs a console of 80 x 25; this one is " + std::to_string(term_cols) + " x " +
                     std::to_string(term_rows) + ". Enlarge the window to see the game.";
  // Short of the last column, so that no terminal wraps it.
  if (term_cols >= 2 && line.size() > static_cast<size_t>(term_cols - 1)) line.resize(term_cols - 1);
  return line;
}

std::string TerminalRenderer::Leave(int term_cols, int term_rows) {
  std::string out = caps_.sgr0;
  attr_ = -1;
  if (valid_) {
    const int vis_cols = std::min(term_cols, Screen::kCols);
    const int vis_rows = std::min(term_rows, Screen::kRows);
    int last = 0;
    for (int row = 1; row <= vis_rows; ++row)
      for (int col = 1; col <= vis_cols; ++col)
        if (!Blank(shown_[(row - 1) * Screen::kCols + (col - 1)])) {
          last = row;
          break;
        }
    if (last < term_rows) {
      out += caps_.MoveTo(last, 0);
    } else {
      out += caps_.MoveTo(term_rows - 1, 0);
      out += "\r\n";
    }
  }
  out += caps_.cnorm;
  cursor_state_ = 1;
  cursor_col_ = cursor_row_ = 0;
  valid_ = false;
  return out;
}

std::string TerminalRenderer::Suspend() {
  std::string out = caps_.sgr0 + caps_.cnorm;
  attr_ = -1;
  cursor_state_ = 1;
  return out;
}

void DisplayQueue::Add(std::string_view bytes) {
  if (behind_ || gone_ || bytes.empty()) return;
  queue_.append(bytes);
  Flush();
  if (queue_.size() > limit_) {
    dropped_ += queue_.size();
    queue_.clear();
    behind_ = true;
  }
}

void DisplayQueue::Flush() {
  size_t done = 0;
  while (done < queue_.size() && !gone_) {
    const long n = writer_(queue_.data() + done, queue_.size() - done);
    if (n < 0) gone_ = true;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  queue_.erase(0, done);
  if (gone_) queue_.clear();
}
