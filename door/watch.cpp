#include "door/watch.h"

#include <algorithm>

#include "door/caller_data.h"
#include "door/caller_keys.h"
#include "door/clock.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/serial.h"
#include "platform/platform.h"

namespace {

// An idle period is "more than 60 clock seconds": 61 whole seconds or more.
constexpr int64_t kIdlePeriodMs = 61 * 1000;

int64_t NowMs() { return Plat().MonotonicMs(); }

void CheckSignal() {
  if (PendingSignal() != 0) EndProgram(0);
}

[[noreturn]] void EndWithMessage(Door& door, const char* message, int pause_ms, EndKind kind) {
  DoorGotoXY(door, 1, 23);
  DoorSetColor(door, 14, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, message);
  if (pause_ms > 0) DoorDelay(door, pause_ms);
  DoorPresent(door);
  EndProgram(0, kind);
}

void CheckCarrier(Door& door) {
  if (CallerIsRemote(door) && !CarrierDetected(door))
    EndWithMessage(door, "Loss of Carrier Detected!  Returning to BBS!", 0, EndKind::kHangUp);
}

// How long a wait may block before the watch has something to do: the next idle period or the
// next whole minute on the door clock, whichever comes first.
int64_t WatchTimeoutMs(Door& door, int64_t idle_start_ms) {
  const int64_t now = NowMs();
  const int64_t idle_due = idle_start_ms + kIdlePeriodMs - now;
  const int64_t since_start = now - DoorClockStartMs(door);
  const int64_t minute_due = 60000 - (since_start % 60000);
  return std::max<int64_t>(1, std::min(idle_due, minute_due));
}

bool LocalKeyWaiting() { return Plat().HasKeyboard() && Plat().KeyWaiting(); }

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
      // Cursor and function keys move nothing here: as if no key had come.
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

bool DoorLocalKeyWaiting() { return LocalKeyWaiting(); }

void DoorWatchStart(Door& door, int64_t* idle_start_ms, int* strikes) {
  *idle_start_ms = NowMs();
  *strikes = 0;
  DoorStatusLine(door, false);
  CheckCarrier(door);
}

void DoorWatch(Door& door, int64_t* idle_start_ms, int* strikes) {
  CheckSignal();
  // A hung-up line is noticed while waiting too: a dead line would otherwise wake every wait
  // at once until the idle limit.
  CheckCarrier(door);
  if (NowMs() - *idle_start_ms >= kIdlePeriodMs) {
    DoorStatusLine(door, false);
    *idle_start_ms = NowMs();
    if (++*strikes >= 3) EndWithMessage(door, "Keyboard input time has expired!", 1000, EndKind::kIdle);
  }
  DoorWatchMinutes(door);  // a minute begun is stored before it is checked
  if (DoorMinutesLeft(door) < 1) EndWithMessage(door, "Sorry, your time has expired!", 1000, EndKind::kTime);
}

KeySide DoorAwaitKey(Door& door) {
  int64_t idle_start = 0;
  int strikes = 0;
  DoorWatchStart(door, &idle_start, &strikes);
  int64_t retry_ms = -1;
  while (!LocalKeyWaiting() && !DoorCallerKeyReady(door, &retry_ms)) {
    DoorWatch(door, &idle_start, &strikes);
    DoorPresent(door);
    CheckCarrier(door);  // sending may be what found the caller gone: never sleep on a dead line
    // Waiting for the line to take a screen also moves what the caller typed into the ring.
    if (LocalKeyWaiting() || DoorCallerKeyReady(door, &retry_ms)) break;
    int64_t wait_ms = WatchTimeoutMs(door, idle_start);
    if (retry_ms >= 0) wait_ms = std::min(wait_ms, retry_ms);
    // The queue for the caller drains in this wait; its budget may run out meanwhile.
    const int64_t due = SerialNextDueMs(door);
    if (due >= 0) wait_ms = std::clamp<int64_t>(due - NowMs(), 1, wait_ms);
    Plat().WaitForInput(wait_ms, SerialLine(door));
  }
  return LocalKeyWaiting() ? KeySide::kLocal : KeySide::kCaller;
}

int16_t WaitRemoteByte(Door& door, int seconds) {
  // 18 ticks of the PC timer (18.2 a second) for every second asked.
  const int64_t budget_ms = static_cast<int64_t>(seconds) * 18 * 10000 / 182;
  const int64_t deadline = NowMs() + budget_ms;
  for (;;) {
    CheckSignal();
    if (!CarrierDetected(door)) EndProgram(0, EndKind::kHangUp);
    SerialPoll(door);
    if (SerialCharReady(door)) return SerialReadByte(door);
    const int64_t left = deadline - NowMs();
    if (left <= 0) return -1;
    DoorPresent(door);
    if (SerialCharReady(door)) continue;  // came in while the line took the screen
    if (LocalKeyWaiting()) {
      // The sysop's key stays for later; the wait would return at once for it, so step by ticks.
      Plat().DelayMs(std::min<int64_t>(left, 55));
    } else {
      Plat().WaitForInput(left, SerialLine(door));
    }
  }
}

void DoorDelay(Door& door, int ms) {
  DoorPresentForPause(door);
  // Slept in steps that look at the line, so a caller who hangs up during the reels or a light show
  // is noticed within a quarter of a second, not at the next key wait.
  if (ms > 0) {
    Platform& p = Plat();
    const int64_t step = p.DelayStepMs() > 0 ? p.DelayStepMs() : ms;
    const int64_t deadline = p.MonotonicMs() + ms;
    for (int64_t left = ms; left > 0; left = deadline - p.MonotonicMs()) {
      if (SerialQueuedBytes(door) > 0) {
        // Bytes wait for the caller: the pause is spent handing them over as the line takes them.
        p.WaitForLine(std::min(left, step), SerialLine(door));
        SerialPoll(door);
      } else {
        p.DelayMs(std::min(left, step));
      }
      CheckSignal();
      CheckCarrier(door);
    }
  }
  CheckSignal();
}
