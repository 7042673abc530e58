#include "door/clock.h"

#include "door/caller_data.h"
#include "platform/platform.h"

namespace {
int64_t gStartMs = 0;
MinuteWatcher gMinuteWatcher = nullptr;
}  // namespace

void DoorStartClock() { gStartMs = Plat().MonotonicMs(); }

int64_t DoorClockStartMs() { return gStartMs; }

int64_t DoorNowMs() { return Plat().MonotonicMs(); }

int16_t MinutesOn() { return static_cast<int16_t>((Plat().MonotonicMs() - gStartMs) / 60000); }

int16_t DoorMinutesLeft() { return static_cast<int16_t>(gCaller.TimeAllowed - MinutesOn()); }

void SetMinuteWatcher(MinuteWatcher watcher) { gMinuteWatcher = watcher; }

void DoorWatchMinutes() {
  if (gMinuteWatcher != nullptr) gMinuteWatcher();
}
