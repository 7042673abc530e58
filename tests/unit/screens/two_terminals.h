// The caller's screen read two ways from the same bytes: our own interpreter on a full 80 x 25
// screen (it wraps at once after column 80) and libvterm (VT-style, it wraps at the next
// character). Checks for cells against a canvas and against each other.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_interpreter.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "screens/drawing.h"
#include "tests/support/vterm_screen.h"

struct TwoTerminals {
  Screen ours;
  AnsiInterpreter interp;
  VtermScreen vt{80, 25};

  // The same bytes to both: the door's clear sends its own home after "\e[2J", which a VT
  // terminal such as libvterm needs.
  void Feed(std::string_view bytes) {
    for (const char c : bytes) interp.Feed(ours, static_cast<uint8_t>(c));
    vt.Feed(bytes);
  }
};

inline uint8_t VtAttr(const VtCell& c) {
  return static_cast<uint8_t>((c.fg & 15) | (c.bg & 7) << 4 | (c.blink ? 0x80 : 0));
}

struct Rect {
  int col1 = 0, row1 = 0, col2 = -1, row2 = -1;
  bool Holds(int col, int row) const { return col >= col1 && col <= col2 && row >= row1 && row <= row2; }
};

inline std::string CellText(uint8_t ch, uint8_t attr) {
  char buf[64];
  snprintf(buf, sizeof buf, "'%s' attr %02X", Cp437GlyphUtf8(ch).c_str(), attr);
  return buf;
}

// The two readings agree on every cell: character, background and blink everywhere, and the
// foreground wherever it can be seen (not on a blank).
inline std::vector<std::string> Disagreements(const TwoTerminals& t, int max_report = 10) {
  std::vector<std::string> out;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const Cell a = t.ours.At(col, row);
      const VtCell v = t.vt.At(col, row);
      const uint8_t va = VtAttr(v);
      const uint8_t mask = a.ch == ' ' ? 0xF0 : 0xFF;
      if (a.ch != v.ch || ((a.attr ^ va) & mask) != 0) {
        if (static_cast<int>(out.size()) < max_report)
          out.push_back("(" + std::to_string(col) + "," + std::to_string(row) + ") ours " +
                        CellText(a.ch, a.attr) + " vterm " + CellText(v.ch, va));
      }
    }
  return out;
}

// Both readings show the canvas on rows row1-row2: painted cells as painted (the bits they care
// about), the others blank on black (the screen was cleared). Cells in `skip` are not compared.
inline std::vector<std::string> ArtMismatches(const Canvas& art, const TwoTerminals& t, int row1 = 1,
                                              int row2 = 25, Rect skip = {}, int max_report = 10) {
  std::vector<std::string> out;
  const ArtCell cleared{' ', 0x0F, kCareBlank, false};
  for (int row = row1; row <= row2; ++row)
    for (int col = 1; col <= 80; ++col) {
      if (skip.Holds(col, row)) continue;
      const ArtCell& w = art.Painted(col, row) ? art.At(col, row) : cleared;
      const Cell a = t.ours.At(col, row);
      const VtCell v = t.vt.At(col, row);
      const bool ours_ok = CellShows(w, a.ch, a.attr);
      const bool vt_ok = CellShows(w, v.ch, VtAttr(v));
      if ((!ours_ok || !vt_ok) && static_cast<int>(out.size()) < max_report)
        out.push_back("(" + std::to_string(col) + "," + std::to_string(row) + ") want " +
                      CellText(w.ch, w.attr) + (ours_ok ? "" : " ours " + CellText(a.ch, a.attr)) +
                      (vt_ok ? "" : " vterm " + CellText(v.ch, VtAttr(v))));
    }
  return out;
}

// Each non-blank character of a UTF-8 text at (col, row) on, in `attr`, on both readings.
inline std::vector<std::string> TextMismatches(const TwoTerminals& t, int col, int row,
                                               std::string_view utf8, uint8_t attr) {
  std::vector<std::string> out;
  const std::string text = Utf8ToCp437(utf8);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t ch = static_cast<uint8_t>(text[i]);
    const ArtCell want{ch, attr, ch == ' ' ? kCareBlank : kCareAll, true};
    const int c = col + static_cast<int>(i);
    const Cell a = t.ours.At(c, row);
    const VtCell v = t.vt.At(c, row);
    if (!CellShows(want, a.ch, a.attr) || !CellShows(want, v.ch, VtAttr(v)))
      out.push_back("(" + std::to_string(c) + "," + std::to_string(row) + ") want " + CellText(ch, attr) +
                    " ours " + CellText(a.ch, a.attr) + " vterm " + CellText(v.ch, VtAttr(v)));
  }
  return out;
}

// Whether every escape sequence in an art write is one the screens may use: SGR from a reset or
// background only, "\e[nC", "\e[A", and the closing "\e[0m\e[255D"; no other control byte.
inline bool OnlyArtSequences(std::string_view s, std::string* why) {
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    if (c != 27) {
      if (c < 32 || c == 127) {
        *why = "control byte " + std::to_string(c);
        return false;
      }
      continue;
    }
    if (i + 1 >= s.size() || s[i + 1] != '[') {
      *why = "ESC without [";
      return false;
    }
    size_t j = i + 2;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
    if (j >= s.size()) {
      *why = "unfinished sequence";
      return false;
    }
    const std::string params(s.substr(i + 2, j - i - 2));
    const char final = s[j];
    bool ok = false;
    if (final == 'm') {
      ok = params == "40" || params == "44" || params == "47";
      if (!ok && !params.empty() && params[0] == '0') {
        // "0", then ";1", ";5", ";3x", ";4x" in that order, each at most once.
        size_t k = 1;
        auto take = [&](const char* part) {
          const size_t n = strlen(part);
          if (params.compare(k, n, part) == 0) k += n;
        };
        take(";1");
        take(";5");
        if (params.compare(k, 2, ";3") == 0 && k + 2 < params.size() && params[k + 2] <= '7') k += 3;
        if (params.compare(k, 2, ";4") == 0 && k + 2 < params.size() && params[k + 2] <= '7') k += 3;
        ok = k == params.size();
      }
    } else if (final == 'C') {
      ok = !params.empty() && params.find(';') == std::string::npos && std::stoi(params) >= 1 &&
           std::stoi(params) <= 79;
    } else if (final == 'A') {
      ok = params.empty();
    } else if (final == 'D') {
      ok = params == "255" && i >= 4 && s.substr(i - 4, 4) == "\x1b[0m";
    }
    if (!ok) {
      *why = "sequence ESC[" + params + final;
      return false;
    }
    i = j;
  }
  return true;
}
