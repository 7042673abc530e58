// The door's waits with the idle, time and carrier watch, and the caller's keys as they come in.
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

// Whose key a wait found.
enum class KeySide { kLocal, kCaller };
// Waits, with the full watch, until either side has a key, and says whose it is (the sysop's
// first when both have one). The key is left where it is.
KeySide DoorAwaitKey(Door& door);

int16_t WaitRemoteByte(Door& door, int seconds);

// A pause of the door: output sent and the display shown first.
void DoorDelay(Door& door, int ms);

// The checks DoorAwaitKey makes while it waits, for loops that wait in their own way (the pause
// prompts' animation). `idle_start_ms` and `strikes` belong to the caller's wait.
void DoorWatchStart(Door& door, int64_t* idle_start_ms, int* strikes);
void DoorWatch(Door& door, int64_t* idle_start_ms, int* strikes);
