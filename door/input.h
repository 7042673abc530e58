// Input from both sides with the idle, time and carrier watch.
#pragma once

#include <cstdint>

#include "door/clock.h"

bool DoorKeyPressed();
uint8_t DoorReadKey();
int32_t DoorReadNumber();
int16_t WaitRemoteByte(int seconds);

// Reads one key from the sysop's keyboard. The handler, when set, carries out the sysop's function
// keys (an extended key) and returns 0 for them; without one an extended key is dropped as 0.
using LocalKeyHandler = uint8_t (*)();
void SetLocalKeyHandler(LocalKeyHandler handler);
uint8_t DoorLocalKey();

// True when the caller's next byte is a key. Escape sequences (cursor and function keys) are
// taken out whole on the way; a lone ESC is a key once nothing has followed it for
// kCallerEscWaitMs. While an ESC may still be the start of a sequence, *retry_ms (when given)
// says when to look again; it is -1 otherwise.
bool DoorCallerKeyReady(int64_t* retry_ms = nullptr);
constexpr int64_t kCallerEscWaitMs = 250;
// Forgets a half-read escape sequence (a fresh door runtime).
void DoorForgetCallerSequence();

// A pause of the door: output sent and the display shown first.
void DoorDelay(int ms);

// The checks DoorReadKey makes while it waits, for loops that wait in their own way (the pause
// prompts' animation). `idle_start_ms` and `strikes` belong to the caller's wait.
void DoorWatchStart(int64_t* idle_start_ms, int* strikes);
void DoorWatch(int64_t* idle_start_ms, int* strikes);
