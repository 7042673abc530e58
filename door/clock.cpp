#include "door/clock.h"

#include "door/caller_data.h"
#include "door/door.h"
#include "platform/platform.h"

void DoorStartClock(Door& door) { door.clock_start_ms = Plat().MonotonicMs(); }

int64_t DoorClockStartMs(Door& door) { return door.clock_start_ms; }

int64_t DoorNowMs() { return Plat().MonotonicMs(); }

int16_t MinutesOn(Door& door) { return static_cast<int16_t>((Plat().MonotonicMs() - door.clock_start_ms) / 60000); }

int16_t DoorMinutesLeft(Door& door) { return static_cast<int16_t>(door.caller.TimeAllowed - MinutesOn(door)); }

void SetMinuteKeeper(Door& door, MinuteKeeper* keeper) { door.minute_keeper = keeper; }

void DoorWatchMinutes(Door& door) {
  if (door.minute_keeper != nullptr) door.minute_keeper->KeepMinutes();
}
