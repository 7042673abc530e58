// The screen encoder on pictures made from the input: whatever it sends must draw the picture on
// both kinds of terminal (our interpreter, which wraps at once after column 80, and libvterm,
// which wraps at the next character) and leave the cursor where asked. With bit 4 of the first
// byte the writes start inside the screen (rows above it unknown, the colour maybe unknown), as
// the notices drawn under another screen do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ansi_interpreter.h"
#include "screens/encoder.h"
#include "tests/unit/screens/two_terminals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };

  EncodeSpec spec;
  const uint8_t mode = next();
  spec.end = mode % 3 == 0 ? EndKind::kLine : mode % 3 == 1 ? EndKind::kText : EndKind::kAt;
  spec.end_row = 2 + next() % 22;
  spec.end_col = spec.end == EndKind::kAt ? 1 + next() % 80 : 1;
  spec.goto_allowed = (mode & 8) != 0;
  spec.piece_limit = 16 + next() % 96;
  if (mode & 16) {
    spec.start_row = 1 + next() % 10;
    spec.start_col = 1 + next() % 80;
    spec.start_attr = mode & 32 ? -1 : next();
    spec.known_blank_from_row = spec.start_row;
    // The end lies below the start: above it, on row 1, no way may lead back.
    spec.end_row = spec.start_row + 1 + (spec.end_row - 2) % (23 - spec.start_row);
  }
  const int start_at = (spec.start_row - 1) * 80 + spec.start_col - 1;

  // Runs: (column, row, length, character, attribute, care).
  Canvas c;
  while (at + 6 <= size) {
    const int col = 1 + next() % 80, row = 1 + next() % 22, len = 1 + next() % 80;
    uint8_t ch = next();
    if (ch < 32 || ch == 127) ch = ' ';
    const uint8_t attr = next();
    const uint8_t how = next();
    const int care = how % 3 == 0 ? -1 : how % 3 == 1 ? kCareNoBg : kCareAll;
    for (int i = 0; i < len && col + i <= 80; ++i)
      if ((row - 1) * 80 + col + i - 1 >= start_at) c.Put(col + i, row, ch, attr, care);
  }
  spec.art = &c;

  const EncodedScreen e = EncodeScreen(spec);
  for (const ScreenWrite& w : e.writes) {
    if (w.text.size() > spec.piece_limit) __builtin_trap();
    std::string why;
    if (w.kind != ScreenWrite::kGoto && !OnlyArtSequences(w.text, &why)) __builtin_trap();
  }
  // One pair of terminals for every input, each brought back to its first state.
  static TwoTerminals t;
  t.ours = Screen();
  t.interp = AnsiInterpreter();
  t.vt.Reset();
  t.Feed("\x1b[0;1;37;40m\x1b[2J");
  if (mode & 16) {
    for (int row = 1; row < spec.start_row; ++row) t.Feed("\x1b[0;5;1;31;44m" + std::string(79, '#') + "\r\n");
    t.Feed(spec.start_attr >= 0 ? AnsiColorSequence(static_cast<uint8_t>(spec.start_attr)) : "\x1b[0;1;33;41m");
    t.Feed("\x1b[" + std::to_string(spec.start_row) + ";" + std::to_string(spec.start_col) + "H");
  }
  uint8_t attr = t.ours.Attr();
  t.Feed(WritesToBytes(e.writes, &attr));
  if (!ArtMismatches(c, t, spec.start_row, 25, {}, 1).empty()) __builtin_trap();
  if (!Disagreements(t, 1).empty()) __builtin_trap();
  if (t.ours.WhereX() != spec.end_col || t.ours.WhereY() != spec.end_row) __builtin_trap();
  if (t.vt.CursorCol() != spec.end_col || t.vt.CursorRow() != spec.end_row) __builtin_trap();
  return 0;
}
