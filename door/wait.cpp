#include "door/wait.h"

#include <algorithm>

#include "door/caller_data.h"
#include "door/charset_line.h"
#include "door/clock.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/sysop_keys.h"
#include "door/watch.h"
#include "platform/platform.h"

namespace {

// An idle period is "more than 60 clock seconds": 61 whole seconds or more.
constexpr int64_t kIdlePeriodMs = 61 * 1000;
// The longest a wait on the line sleeps before it looks at the sysop's keyboard (F9) again.
constexpr int64_t kLineSliceMs = 100;

int64_t NowMs() { return Plat().MonotonicMs(); }

bool LocalKeyWaiting() { return Plat().HasKeyboard() && Plat().KeyWaiting(); }

void CheckCarrier(Door& door, const WaitGoal& goal) {
  if (!CallerIsRemote(door) || CarrierDetected(door)) return;
  // A byte wait (the ANSI probe of the chat) ends without a word, as the line chat does.
  if (goal.what == WaitFor::kCallerByte) EndProgram(0, EndKind::kHangUp);
  DoorEndWithMessage(door, "Loss of Carrier Detected!  Returning to BBS!", 0, EndKind::kHangUp);
}

// The idle and time limits of a key wait; the minutes are taken at every wait.
void Watch(Door& door, KeyWatch* watch) {
  DoorWatchMinutes(door);  // a minute completed is stored before the limit is checked
  if (watch == nullptr) return;
  if (NowMs() - watch->idle_start_ms >= kIdlePeriodMs) {
    DoorStatusLine(door, false);
    watch->idle_start_ms = NowMs();
    if (++watch->strikes >= 3) DoorEndWithMessage(door, "Keyboard input time has expired!", 1000, EndKind::kIdle);
  }
  if (DoorMinutesLeft(door) < 1) DoorEndWithMessage(door, "Sorry, your time has expired!", 1000, EndKind::kTime);
}

// What the wait is for has come, or its time is up.
bool Done(Door& door, const WaitGoal& goal, Woke* woke, int64_t* retry_ms) {
  const bool timed_out = goal.until_ms >= 0 && NowMs() >= goal.until_ms;
  switch (goal.what) {
    case WaitFor::kKey:
      if (LocalKeyWaiting()) {
        *woke = Woke::kLocalKey;
        return true;
      }
      if (DoorCallerKeyReady(door, retry_ms)) {
        *woke = Woke::kCallerKey;
        return true;
      }
      break;
    case WaitFor::kCallerByte:
      SerialPoll(door);
      if (SerialCharReady(door)) {
        *woke = Woke::kCallerByte;
        return true;
      }
      break;
    case WaitFor::kQueue:
      SerialPoll(door);
      if (!SerialIsOpen(door) || SerialQueuedBytes(door) <= goal.queue_bytes) {
        *woke = Woke::kQueue;
        return true;
      }
      // The ending's goodbye never waits past its deadline for a line that takes nothing, nor
      // at all after a signal; a line still carrying the door's last screens is given the time.
      if (SerialEndingGivesUp(door) || PendingSignal() != 0) {
        *woke = Woke::kTime;
        return true;
      }
      break;
    case WaitFor::kReport: {
      // Asked of the terminal behind the line's character set wrapper.
      auto* line = dynamic_cast<CharsetLine*>(SerialLine(door));
      if (line != nullptr && line->ReportWaiting()) {
        *woke = Woke::kReport;
        return true;
      }
      if (line == nullptr || !line->Carrier()) {  // no answer can come: given up at once
        *woke = Woke::kTime;
        return true;
      }
      break;
    }
    case WaitFor::kLocalKey:
      if (LocalKeyWaiting()) {
        *woke = Woke::kLocalKey;
        return true;
      }
      break;
    case WaitFor::kTime:
      SerialPoll(door);
      break;
  }
  if (timed_out) *woke = Woke::kTime;
  return timed_out;
}

// How long the wait may sleep before it has something to do.
int64_t SleepMs(Door& door, const WaitGoal& goal, int64_t retry_ms) {
  const int64_t now = NowMs();
  int64_t ms = 60000 - ((now - DoorClockStartMs(door)) % 60000);  // the next whole minute
  if (goal.watch != nullptr) ms = std::min(ms, goal.watch->idle_start_ms + kIdlePeriodMs - now);
  if (goal.until_ms >= 0) ms = std::min(ms, goal.until_ms - now);
  if (retry_ms >= 0) ms = std::min(ms, retry_ms);
  const int64_t due = SerialNextDueMs(door);  // the queue's budget may run out meanwhile
  if (due >= 0) ms = std::min(ms, due - now);
  if (goal.what == WaitFor::kQueue) ms = std::min(ms, kLineSliceMs);
  return std::max<int64_t>(1, ms);
}

void Sleep(Door& door, const WaitGoal& goal, int64_t ms) {
  Platform& p = Plat();
  switch (goal.what) {
    case WaitFor::kKey:
      p.WaitForInput(ms, SerialLine(door));
      return;
    case WaitFor::kLocalKey:
      p.WaitForInput(ms, nullptr);
      return;
    case WaitFor::kCallerByte:
    case WaitFor::kReport:
      // The sysop's key stays for later; the wait would return at once for it: step by ticks.
      if (LocalKeyWaiting())
        p.DelayMs(std::min<int64_t>(ms, 55));
      else
        p.WaitForInput(ms, SerialLine(door));
      return;
    case WaitFor::kTime:
    case WaitFor::kQueue:
      // Slept in steps that look at the line, so a caller who hangs up during the reels or a
      // light show is noticed within a quarter of a second, not at the next key wait.
      if (p.DelayStepMs() > 0) ms = std::min(ms, p.DelayStepMs());
      if (SerialQueuedBytes(door) > 0)
        p.WaitForLine(ms, SerialLine(door));  // bytes wait: handed over as the line takes them
      else
        p.DelayMs(ms);
      return;
  }
}

}  // namespace

Woke DoorWait(Door& door, const WaitGoal& goal) {
  const bool ending = SerialEnding(door);
  // The queue's waits leave a lost carrier to the line (it drops the queue) and the next key wait;
  // the start-up question and a local logon come before the door is set up to end with a message.
  const bool carrier = !ending && goal.what != WaitFor::kQueue && goal.what != WaitFor::kReport &&
                       goal.what != WaitFor::kLocalKey;
  for (;;) {
    Woke woke = Woke::kTime;
    int64_t retry_ms = -1;
    // What is already there is taken at once, before any limit is looked at.
    if (Done(door, goal, &woke, &retry_ms)) return woke;
    if (PendingSignal() != 0) EndProgram(0);
    if (carrier) CheckCarrier(door, goal);
    if (!ending) Watch(door, goal.watch);
    DoorShow(door, goal.settle);
    if (carrier) CheckCarrier(door, goal);  // sending may be what found the caller gone
    // The sysop's status keys while a screen goes out (a key wait reads them as keys).
    if (goal.what == WaitFor::kQueue && !ending) ServeSysopWhileSending(door);
    // Sending may have moved what the caller typed into the ring: no sleep then.
    if (Done(door, goal, &woke, &retry_ms)) return woke;
    Sleep(door, goal, SleepMs(door, goal, retry_ms));
  }
}

KeySide DoorAwaitKey(Door& door) {
  KeyWatch watch;
  DoorWatchStart(door, &watch);
  return DoorWait(door, WaitGoal{WaitFor::kKey, -1, 0, &watch, true}) == Woke::kLocalKey ? KeySide::kLocal
                                                                                       : KeySide::kCaller;
}

int16_t WaitRemoteByte(Door& door, int seconds) {
  // 18 ticks of the PC timer (18.2 a second) for every second asked.
  const int64_t budget_ms = static_cast<int64_t>(seconds) * 18 * 10000 / 182;
  if (DoorWait(door, WaitGoal{WaitFor::kCallerByte, NowMs() + budget_ms, 0, nullptr, true}) != Woke::kCallerByte)
    return -1;
  return SerialReadByte(door);
}

void DoorWatchStart(Door& door, KeyWatch* watch) {
  watch->idle_start_ms = NowMs();
  watch->strikes = 0;
  DoorStatusLine(door, false);
  if (CallerIsRemote(door) && !CarrierDetected(door))
    DoorEndWithMessage(door, "Loss of Carrier Detected!  Returning to BBS!", 0, EndKind::kHangUp);
}

void DoorPresent(Door& door) {
  DoorShow(door, true);
  DoorFlushLine(door);
}

void DoorPresentForPause(Door& door) {
  DoorShow(door, false);
  DoorFlushLine(door);
}

void DoorFlushLine(Door& door) {
  DoorSendFrames(door);
  SerialFlush(door);
  const size_t bound = SerialQueueBound(door);
  if (SerialIsOpen(door) && SerialQueuedBytes(door) > bound && !SerialEnding(door))
    DoorWait(door, WaitGoal{WaitFor::kQueue, -1, bound / 2, nullptr, false});
}

void DoorDelay(Door& door, int ms, KeyWatch* watch) {
  DoorPresentForPause(door);
  DoorWait(door, WaitGoal{WaitFor::kTime, NowMs() + std::max(0, ms), 0, watch, false});
}

void DoorCloseLine(Door& door) {
  // What is queued goes out first, within the send deadline or the budget.
  if (SerialIsOpen(door)) DoorWait(door, WaitGoal{WaitFor::kQueue, -1, 0, nullptr, false});
  SerialClose(door);
}

void DoorEndWithMessage(Door& door, const char* message, int pause_ms, EndKind kind) {
  DoorGotoXY(door, 1, 23);
  DoorSetColor(door, 14, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, message);
  if (pause_ms > 0) DoorDelay(door, pause_ms);
  DoorPresent(door);
  EndProgram(0, kind);
}
