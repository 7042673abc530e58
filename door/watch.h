// The caller's keys as they come in: whether the caller's next byte is a key, and the sysop's.
// Nothing here carries out a key: a wait tells whose key is waiting and the reader above acts on it.
#pragma once

#include <cstdint>

#include "door/clock.h"

struct Door;

// True when the caller's next byte is a key. Escape sequences (cursor and function keys) are
// taken out whole on the way; a lone ESC is a key once nothing has followed it for
// kCallerEscWaitMs. While an ESC may still be the start of a sequence, *retry_ms (when given)
// says when to look again; it is -1 otherwise.
bool DoorCallerKeyReady(Door& door, int64_t* retry_ms = nullptr);
constexpr int64_t kCallerEscWaitMs = 250;

// True when the sysop's keyboard holds a key.
bool DoorLocalKeyWaiting();

