// The encoder of the caller's screen on random pairs of screens: the input makes door-like bytes
// that draw a first screen, then more that draw a second from it. The encoder's bytes, sent to
// terminals that were shown the first screen, must make both kinds of terminal (our ANSI.SYS-style
// one, which wraps at once after column 80, and libvterm, which wraps at the next character) show
// every cell the second model knows, with its cursor and colour where the encoder was to place them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/caller_screen.h"
#include "door/screen_diff.h"
#include "tests/support/ansi_sys_screen.h"
#include "tests/support/caller_screen_check.h"
#include "tests/support/door_bytes.h"
#include "tests/support/vterm_screen.h"

namespace {

uint8_t AttrOf(const VtCell& c) {
  return static_cast<uint8_t>((c.fg & 15) | (c.bg & 7) << 4 | (c.blink ? 0x80 : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t at = 1;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  const int first_tokens = 4 + data[0] % 24;
  const bool place_end = (data[0] & 0x80) == 0;
  const bool count_owed = (data[0] & 0x40) == 0;

  const std::string first = "\x1b[0m\x1b[2J\x1b[H" + DoorLikeBytes(next, first_tokens);
  const std::string update = DoorLikeBytes(next, 1 + static_cast<int>((size - at) / 3));
  CallerScreen from;
  from.Feed(first);
  CallerScreen to = from;
  to.Feed(update);
  const auto frame = NewFrame(from, to, place_end, count_owed);
  if (!frame) return 0;
  const std::string& diff = frame->bytes;

  CallerScreen after = from;
  after.Feed(diff);
  if (!CallerScreenShows(after, to, place_end)) __builtin_trap();

  // The terminals are made once: a reset is far cheaper than a new libvterm.
  static VtermScreen vt(80, 25);
  vt.Reset();
  AnsiSysScreen dos;
  dos.Feed(first);
  dos.Feed(diff);
  vt.Feed(first);
  vt.Feed(diff);
  for (int row = 1; row <= CallerScreen::kRows; ++row)
    for (int col = 1; col <= CallerScreen::kCols; ++col) {
      const CallerCell& want = to.At(col, row);
      if (!want.known) continue;
      if (!CallerCellsLookAlike(want, CallerCell{dos.At(col, row).ch, dos.At(col, row).attr, true})) __builtin_trap();
      if (!CallerCellsLookAlike(want, CallerCell{vt.At(col, row).ch, AttrOf(vt.At(col, row)), true})) __builtin_trap();
    }
  if (place_end) {
    if (dos.CursorCol() != to.Col() || dos.CursorRow() != to.Row()) __builtin_trap();
    if (vt.CursorCol() != to.Col() || vt.CursorRow() != to.Row()) __builtin_trap();
    if (dos.Attr() != to.AttrInForce()) __builtin_trap();
  }
  return 0;
}
