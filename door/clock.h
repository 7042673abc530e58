// The door's clock: minutes on since the visit started and minutes the caller has left.
#pragma once

#include <cstdint>

void DoorStartClock();
// The platform's monotonic time when the clock was started.
int64_t DoorClockStartMs();
int16_t MinutesOn();
int16_t DoorMinutesLeft();
