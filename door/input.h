// Keys from both sides with the sysop's function keys carried out on the way.
#pragma once

#include <cstdint>

#include "door/wait.h"
#include "door/watch.h"

struct Door;

bool DoorKeyPressed(Door& door);
// The next key of either side. A sysop's function key read here is carried out by this loop
// (F10 runs the chat, whose own loop never comes back here) and the wait starts afresh.
uint8_t DoorReadKey(Door& door);
int32_t DoorReadNumber(Door& door);
