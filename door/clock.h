// The door's clock: minutes on since the visit started and minutes the caller has left.
#pragma once

#include <cstdint>

#include "door/minute_keeper.h"

struct Door;

void DoorStartClock(Door& door);
// The platform's monotonic time when the clock was started.
int64_t DoorClockStartMs(Door& door);
// The platform's monotonic time now, in milliseconds (for pacing by the clock).
int64_t DoorNowMs();
int16_t MinutesOn(Door& door);
int16_t DoorMinutesLeft(Door& door);

void SetMinuteKeeper(Door& door, MinuteKeeper* keeper);  // null: none
void DoorWatchMinutes(Door& door);
