#include "bench/screens/row_by_row.h"

#include <string>
#include <vector>

#include "platform/ansi_interpreter.h"

namespace {

constexpr int kCols = Canvas::kCols;
constexpr int kRows = Canvas::kRows;

std::string Skip(int n) { return "\x1b[" + std::to_string(n) + "C"; }

}  // namespace

EncodedScreen EncodeRowByRow(const EncodeSpec& spec) {
  const Canvas& art = *spec.art;
  EncodedScreen out;
  int attr = spec.start_attr;
  int last_painted_row = 0;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      if (art.Painted(c, r)) last_painted_row = r;
  bool wrapped = false;
  auto put = [&](std::vector<std::string>& tokens, uint8_t want, uint8_t ch) {
    if (want != attr) {
      tokens.push_back(AnsiColorSequence(want));
      attr = want;
    }
    tokens.emplace_back(1, static_cast<char>(ch));
  };
  for (int row = spec.start_row; row <= last_painted_row; ++row) {
    int last = wrapped ? 1 : 0;  // after a wrap the next thing sent must be a character
    for (int c = 1; c <= kCols; ++c)
      if (art.Painted(c, row)) last = c;
    std::vector<std::string> tokens;
    for (int c = 1; c <= last; ++c) {
      const ArtCell& a = art.At(c, row);
      put(tokens, a.painted ? a.attr : 0x07, a.painted ? a.ch : ' ');
    }
    wrapped = last == kCols;
    AppendPieces(&out.writes, tokens, !wrapped, spec.piece_limit);
  }
  // Then the same way to the end as the real encoding takes.
  int cur_row = last_painted_row + 1;
  std::vector<std::string> tail;
  if (wrapped) put(tail, 0x07, ' ');
  if (spec.end == CursorEnd::kAt && spec.goto_allowed) {
    AppendPieces(&out.writes, tail, false, spec.piece_limit);
    out.writes.push_back({ScreenWrite::kGoto, "", spec.end_col, spec.end_row});
  } else {
    if (wrapped || cur_row != spec.end_row) {
      for (; cur_row >= spec.end_row; --cur_row) tail.push_back("\x1b[A");
      AppendPieces(&out.writes, tail, true, spec.piece_limit);
      tail.clear();
      for (++cur_row; cur_row < spec.end_row; ++cur_row) out.writes.push_back({ScreenWrite::kLine, ""});
    }
    if (spec.end_col > 1) tail.push_back(Skip(spec.end_col - 1));
    if (spec.end == CursorEnd::kText) tail.push_back("\x1b[0m\x1b[255D");
    AppendPieces(&out.writes, tail, false, spec.piece_limit);
  }
  uint8_t a = spec.start_attr >= 0 ? static_cast<uint8_t>(spec.start_attr) : 7;
  out.bytes = static_cast<int64_t>(WritesToBytes(out.writes, &a).size());
  out.end_attr = a;
  return out;
}

