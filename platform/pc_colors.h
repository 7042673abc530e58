// The one table of colours between the PC and ANSI terminals. A PC attribute numbers its eight
// colours blue 1, green 2, red 4; SGR numbers them red 1, green 2, blue 4. Red and blue trade
// places, so the same table turns a PC colour into its SGR digit and an SGR digit into the PC colour.
#pragma once

namespace pc_colors {
inline constexpr int kSwapRedBlue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace pc_colors

// The SGR colour (30 + it, 40 + it) of PC colour `c`, or the PC colour of SGR colour `c`.
constexpr int PcAnsiColor(int c) { return pc_colors::kSwapRedBlue[c & 7]; }

// PC attribute `attr` after SGR parameter `n`: a reset (0), bold (1), blink (5), a foreground
// (30-37) or a background (40-47); -1 for any other, which terminals read each their own way.
constexpr int SgrApplied(int attr, int n) {
  if (n == 0) return 7;
  if (n == 1) return attr | 0x08;
  if (n == 5) return attr | 0x80;
  if (n >= 30 && n <= 37) return (attr & ~0x07) | PcAnsiColor(n - 30);
  if (n >= 40 && n <= 47) return (attr & ~0x70) | PcAnsiColor(n - 40) << 4;
  return -1;
}
