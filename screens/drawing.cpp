#include "screens/drawing.h"

#include <string>

#include "platform/cp437.h"

bool CellShows(const ArtCell& want, uint8_t ch, uint8_t attr) {
  return ch == want.ch && ((attr ^ want.attr) & want.care) == 0;
}

const ArtCell& Canvas::At(int col, int row) const {
  static const ArtCell kOutside{};
  if (col < 1 || col > kCols || row < 1 || row > kRows) return kOutside;
  return cells_[(row - 1) * kCols + (col - 1)];
}

void Canvas::Put(int col, int row, uint8_t ch, uint8_t attr, int care) {
  if (col < 1 || col > kCols || row < 1 || row > kRows) return;
  const uint8_t mask = care >= 0 ? static_cast<uint8_t>(care) : (ch == ' ' ? kCareBlank : kCareAll);
  cells_[(row - 1) * kCols + (col - 1)] = ArtCell{ch, attr, mask, true};
}

void Canvas::Fill(int col1, int row1, int col2, int row2, uint8_t ch, uint8_t attr, int care) {
  for (int row = row1; row <= row2; ++row)
    for (int col = col1; col <= col2; ++col) Put(col, row, ch, attr, care);
}

int Canvas::Text(int col, int row, std::string_view utf8, uint8_t attr) {
  for (const char ch : Utf8ToCp437(utf8)) Put(col++, row, static_cast<uint8_t>(ch), attr);
  return col;
}

int Canvas::Marked(int col, int row, std::string_view utf8, uint8_t attr, uint8_t highlight) {
  bool lit = false;
  for (const char ch : Utf8ToCp437(utf8)) {
    if (ch == '{' || ch == '}') {
      lit = ch == '{';
      continue;
    }
    Put(col++, row, static_cast<uint8_t>(ch), lit ? highlight : attr);
  }
  return col;
}

void Canvas::Glyphs(int col, int row, std::string_view utf8, uint8_t attr) {
  for (const char ch : Utf8ToCp437(utf8)) {
    if (ch != ' ') Put(col, row, static_cast<uint8_t>(ch), attr);
    ++col;
  }
}

namespace {

constexpr uint8_t kRim = Attr(8, 7);

void PanelField(Canvas& c, int l, int t, int r, int b, Field field) {
  switch (field) {
    case Field::kBlackBg:
      c.Fill(l, t, r, b, cp::kFullBlock, Attr(9, 0));
      break;
    case Field::kGreyBg:
      c.Fill(l, t, r, b, cp::kFullBlock, Attr(9, 7));
      break;
    case Field::kAnyBg:
      c.Fill(l, t, r, b, cp::kFullBlock, Attr(9, 0), kCareNoBg);
      break;
    case Field::kNone:
      break;
  }
}

void PanelSides(Canvas& c, int l, int r, int row) {
  c.Put(l, row, ' ', kRim);
  c.Put(l + 1, row, cp::kLeftHalf, kRim);
  c.Put(r - 1, row, cp::kRightHalf, kRim);
  c.Put(r, row, ' ', kRim);
}

void RimRow(Canvas& c, int l, int r, int row, uint8_t ch) {
  c.Put(l, row, ' ', kRim);
  c.Fill(l + 1, row, r - 1, row, ch, kRim);
  c.Put(r, row, ' ', kRim);
}

void Box(Canvas& c, int l, int t, int r, int b, uint8_t light, uint8_t dark) {
  // ┌ ┐ └ ┘ ─ │
  constexpr uint8_t kTl = 218, kTr = 191, kBl = 192, kBr = 217, kH = 196, kV = 179;
  c.Put(l, t, kTl, light);
  c.Fill(l + 1, t, r - 1, t, kH, light);
  c.Put(r, t, kTr, dark);
  for (int row = t + 1; row < b; ++row) {
    c.Put(l, row, kV, light);
    c.Fill(l + 1, row, r - 1, row, ' ', Attr(0, 7));
    c.Put(r, row, kV, dark);
  }
  c.Put(l, b, kBl, light);
  c.Fill(l + 1, b, r - 1, b, kH, dark);
  c.Put(r, b, kBr, dark);
}

}  // namespace

void DrawPanel(Canvas& c, int l, int t, int r, int b, Field field) {
  DrawPanelTop(c, l, t, r, b - 1, field);
  RimRow(c, l, r, b, cp::kUpperHalf);
}

void DrawPanelTop(Canvas& c, int l, int t, int r, int b_open, Field field) {
  RimRow(c, l, r, t, cp::kLowerHalf);
  for (int row = t + 1; row <= b_open; ++row) PanelSides(c, l, r, row);
  PanelField(c, l + 2, t + 1, r - 2, b_open, field);
}

void DrawRaisedBox(Canvas& c, int l, int t, int r, int b) { Box(c, l, t, r, b, Attr(15, 7), Attr(0, 7)); }

void DrawSunkenBox(Canvas& c, int l, int t, int r, int b) { Box(c, l, t, r, b, Attr(0, 7), Attr(15, 7)); }

void DrawBlockShadow(Canvas& c, int col1, int row1, int col2, int row2) {
  c.Fill(col1, row1, col2, row2, cp::kFullBlock, Attr(1, 0));
}

void DrawBlankShadow(Canvas& c, int col1, int row1, int col2, int row2) {
  c.Fill(col1, row1, col2, row2, ' ', Attr(0, 1));
}

void DrawHalfShadow(Canvas& c, int col1, int row1, int col2, int row2) {
  c.Fill(col1, row1, col2, row2, cp::kLowerHalf, Attr(9, 1));
}

void DrawGreyBlanks(Canvas& c, int col1, int row1, int col2, int row2) {
  c.Fill(col1, row1, col2, row2, ' ', Attr(0, 7));
}
