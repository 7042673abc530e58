// The door's clock: minutes on since the visit started and minutes the caller has left.
#pragma once

#include <cstdint>

void DoorStartClock();
// The platform's monotonic time when the clock was started.
int64_t DoorClockStartMs();
// The platform's monotonic time now, in milliseconds (for pacing by the clock).
int64_t DoorNowMs();
int16_t MinutesOn();
int16_t DoorMinutesLeft();

// Called by the waits each time they look at the clock (at least at every whole minute of it), so
// whoever owns the caller's minutes can store them as they are used. Set by the game; none by
// default. It may end the program as any wait may.
using MinuteWatcher = void (*)();
void SetMinuteWatcher(MinuteWatcher watcher);
void DoorWatchMinutes();
