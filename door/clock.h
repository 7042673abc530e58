// The door's clock: minutes on since the visit started and minutes the caller has left.
#pragma once

#include <cstdint>
#include <functional>

struct Door;

void DoorStartClock(Door& door);
// The platform's monotonic time when the clock was started.
int64_t DoorClockStartMs(Door& door);
// The platform's monotonic time now, in milliseconds (for pacing by the clock).
int64_t DoorNowMs();
int16_t MinutesOn(Door& door);
int16_t DoorMinutesLeft(Door& door);

// Called by the waits each time they look at the clock (at least at every whole minute of it), so
// whoever owns the caller's minutes can store them as they are used. Set by the game; none by
// default. It may end the program as any wait may.
using MinuteWatcher = std::function<void()>;
void SetMinuteWatcher(Door& door, MinuteWatcher watcher);
void DoorWatchMinutes(Door& door);
