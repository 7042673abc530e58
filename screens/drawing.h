// Screens as pictures: an 80 x 25 canvas of the cells a screen paints, and the frame elements the
// screens are made of (panels, raised and sunken boxes, shadows, coloured texts). Pure: no output.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// PC text attribute: foreground in bits 0-3, background in 4-6, blink in bit 7.
constexpr uint8_t Attr(int fg, int bg, bool blink = false) {
  return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | (blink ? 0x80 : 0));
}

// Which attribute bits a cell must show. A blank shows neither foreground nor blink; a full block
// shows no background (only where the art leaves it open does a block get kCareNoBg).
constexpr uint8_t kCareAll = 0xFF;
constexpr uint8_t kCareBlank = 0x70;
constexpr uint8_t kCareNoBg = 0x8F;

// Code page 437 bytes the frames use.
namespace cp {
constexpr uint8_t kFullBlock = 219;  // █
constexpr uint8_t kUpperHalf = 223;  // ▀
constexpr uint8_t kLowerHalf = 220;  // ▄
constexpr uint8_t kLeftHalf = 221;   // ▌
constexpr uint8_t kRightHalf = 222;  // ▐
}  // namespace cp

struct ArtCell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  uint8_t care = kCareBlank;
  bool painted = false;
};

// Whether a shown cell (character, attribute) looks like `want` (only the bits it cares about).
bool CellShows(const ArtCell& want, uint8_t ch, uint8_t attr);

class Canvas {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  // 1-based, column first; outside the screen reads an unpainted cell and paints nothing.
  const ArtCell& At(int col, int row) const;
  bool Painted(int col, int row) const { return At(col, row).painted; }
  // Row `row` (1 to kRows) as its kCols cells from column 1, for reading a whole screen.
  const ArtCell* Row(int row) const { return &cells_[static_cast<size_t>(row - 1) * kCols]; }

  // Paints one cell; `care` defaults to kCareBlank for a blank, kCareAll for anything else.
  void Put(int col, int row, uint8_t ch, uint8_t attr, int care = -1);
  void Fill(int col1, int row1, int col2, int row2, uint8_t ch, uint8_t attr, int care = -1);

  // UTF-8 text (code page 437 look-alikes) from (col, row) in one attribute; blanks are painted.
  // Returns the column after the text.
  int Text(int col, int row, std::string_view utf8, uint8_t attr);
  // As Text, with parts between braces in `highlight`: "hit [{S}]pin".
  int Marked(int col, int row, std::string_view utf8, uint8_t attr, uint8_t highlight);
  // Characters of a UTF-8 text at (col, row) skipping its blanks (art drawn over what is there).
  void Glyphs(int col, int row, std::string_view utf8, uint8_t attr);

 private:
  std::array<ArtCell, kCols * kRows> cells_{};
};

// How a panel's field is filled: "█" in light blue on a given background, with the background
// left to the encoder, or not at all.
enum class Field { kBlackBg, kGreyBg, kAnyBg, kNone };

// Panel from column l to r, row t to b: a light grey rim (8 on 7) with the field inside.
void DrawPanel(Canvas& c, int l, int t, int r, int b, Field field);
// Only rows t to b_open of the panel: the top rim and the sides (no bottom rim).
void DrawPanelTop(Canvas& c, int l, int t, int r, int b_open, Field field);
// Single-line boxes on light grey, inside blank light grey. Raised: top and left white, bottom and
// right black; sunken: the other way round.
void DrawRaisedBox(Canvas& c, int l, int t, int r, int b);
void DrawSunkenBox(Canvas& c, int l, int t, int r, int b);
// Shadows: "█" in blue on black, or blanks on blue, or "▄" in light blue on blue.
void DrawBlockShadow(Canvas& c, int col1, int row1, int col2, int row2);
void DrawBlankShadow(Canvas& c, int col1, int row1, int col2, int row2);
void DrawHalfShadow(Canvas& c, int col1, int row1, int col2, int row2);
// Light grey blanks.
void DrawGreyBlanks(Canvas& c, int col1, int row1, int col2, int row2);
