#include "door/watch.h"

#include <algorithm>

#include "door/caller_data.h"
#include "door/caller_keys.h"
#include "door/caller_reports.h"
#include "door/clock.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/serial.h"
#include "platform/platform.h"

namespace {

int64_t NowMs() { return Plat().MonotonicMs(); }

}  // namespace

bool DoorCallerKeyReady(Door& door, int64_t* retry_ms) {
  if (retry_ms) *retry_ms = -1;
  if (!CallerIsRemote(door)) return false;
  for (;;) {
    SerialPoll(door);
    uint8_t head[kMaxCallerSequence + 8];
    const size_t n = SerialPeek(door, head, sizeof head);
    if (n == 0) {
      door.keys.unfinished_since = -1;
      return false;
    }
    if (door.keys.lone_esc_at == SerialState(door).RingHead && head[0] == 27) return true;
    door.keys.lone_esc_at = -1;
    const CallerHead h = ClassifyCallerInput(head, n);
    if (h.kind == CallerInputHead::kKey) {
      door.keys.unfinished_since = -1;
      return true;
    }
    if (h.kind == CallerInputHead::kSequence) {
      // Cursor and function keys move nothing here: as if no key had come. A cursor report is
      // the caller's terminal telling what it has, never a key.
      if (IsCursorReport(head, h.length)) NoteCallerReport(door);
      SerialSkip(door, h.length);
      door.keys.unfinished_since = -1;
      continue;
    }
    const int64_t now = NowMs();
    if (door.keys.unfinished_since < 0 || n != door.keys.unfinished_length) {
      door.keys.unfinished_since = now;  // a byte came: the wait for the next one starts again
      door.keys.unfinished_length = n;
    }
    if (now - door.keys.unfinished_since < kCallerEscWaitMs) {
      if (retry_ms) *retry_ms = door.keys.unfinished_since + kCallerEscWaitMs - now;
      return false;
    }
    door.keys.unfinished_since = -1;
    if (n == 1) {
      door.keys.lone_esc_at = SerialState(door).RingHead;  // a lone ESC is the ESC key
      return true;
    }
    SerialSkip(door, n);  // a sequence cut short: dropped like a whole one
  }
}

bool DoorLocalKeyWaiting() { return Plat().HasKeyboard() && Plat().KeyWaiting(); }

