// An independent terminal for tests: libvterm, 80 x 25, reading what the door sends (code page
// 437 with ANSI escapes) or what a terminal program prints (UTF-8), and giving the cells back in
// PC terms: the code page 437 byte, colours 0-15, blink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct VtCell {
  uint8_t ch = ' ';  // code page 437; '?' for a character it lacks
  int fg = 7;        // 0-15: bold (or a bright SGR 90-97) adds 8
  int bg = 0;        // 0-7 (8-15 only for the bright SGR 100-107)
  bool blink = false;
  bool bold = false;
  bool operator==(const VtCell&) const = default;
};

class VtermScreen {
 public:
  explicit VtermScreen(int cols = 80, int rows = 25);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Bytes as the door sends them to a caller: every byte from 0x80 up, and the control bytes
  // other than BEL, BS, TAB, LF, CR and ESC, are code page 437 glyphs; NUL is dropped.
  void Feed(std::string_view cp437_bytes);
  // A UTF-8 terminal stream as it is (the sysop's display).
  void FeedUtf8(std::string_view bytes);
  // Back to the state of a new one (a hard reset), keeping its memory: for a check run many times.
  void Reset();

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // Cells 1-based, column first; outside the screen a default blank.
  VtCell At(int col, int row) const;
  int CursorCol() const;  // 1-based
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  bool AltScreenUsed() const { return alt_screen_used_; }
  int Bells() const { return bells_; }

  // A row's characters as code page 437 bytes (all columns).
  std::string RowText(int row) const;
  // True when `cp437_text` appears within one row.
  bool Contains(std::string_view cp437_text) const;
  // The whole screen as UTF-8 lines (trailing blanks cut), for readable test failures.
  std::string Render() const;
  // What the terminal answered (cursor position reports and the like) since the last call.
  std::string TakeReplies();

 private:
  struct Impl;  // the libvterm objects and their callbacks
  std::unique_ptr<Impl> impl_;
  int cols_, rows_;
  bool cursor_visible_ = true;
  bool alt_screen_used_ = false;
  int bells_ = 0;
  std::string replies_;
};
