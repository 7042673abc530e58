// Input from both sides with the idle, time and carrier watch, and the door's clock.
#pragma once

#include <cstdint>
#include <string_view>

void DoorStartClock();
int16_t MinutesOn();
int16_t DoorMinutesLeft();
bool DoorKeyPressed();
uint8_t DoorReadKey();
int32_t DoorReadNumber();
int16_t WaitRemoteByte(int seconds);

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

// Parses a DoorReadNumber buffer: blanks, sign, decimal or "$" hex; 0 for anything else.
int32_t ParseDoorNumber(std::string_view text);
// The same syntax, strict: false for anything that is not such a number.
bool TryParseDoorNumber(std::string_view text, int32_t* value);
// The same syntax in the old compilers' manner: 0 when the whole text is a number (then *value is
// set), else the 1-based position of the first character that cannot be taken (one past the end
// when the text ends too early, as after a lone sign).
int DoorNumberErrorAt(std::string_view text, int32_t* value);
