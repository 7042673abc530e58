// The door's one wait. Whatever its caller waits for (a key, a caller's byte, a time, the queue
// for the caller drained, a report's answer), it serves on the way, in this order and in plain sight: signals, the
// carrier, the present (the caller's frames and the sysop's display), the line's queue, the
// caller's minutes, the idle and time limits of a key wait, and the sysop's F9, F6, F7 and Home
// while it waits for the line. Every wait of the door is a call of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/ending.h"

struct Door;

// The idle limit of one key wait (a key read, a pause prompt): when it began and how many idle
// periods have passed. A wait given one also ends the door when the time runs out.
struct KeyWatch {
  int64_t idle_start_ms = 0;
  int strikes = 0;
};

enum class WaitFor {
  kKey,         // either side's key (the sysop's first)
  kCallerByte,  // any byte from the caller's line, a key or not
  kTime,        // the time given (keys stay where they are)
  kQueue,       // the door's queue for the caller down to `queue_bytes`
  kReport,      // the terminal's answer to the start-up question (given up when the carrier goes)
  kLocalKey,    // the sysop's key alone (a local logon: no line is open yet)
};

struct WaitGoal {
  WaitFor what = WaitFor::kKey;
  int64_t until_ms = -1;   // on the platform's monotonic clock: kTime's end, the others' limit
  size_t queue_bytes = 0;  // kQueue
  KeyWatch* watch = nullptr;
  bool settle = true;  // the caller's cursor put where the door has it first (not in a pause)
};

enum class Woke { kLocalKey, kCallerKey, kCallerByte, kTime, kQueue, kReport };

Woke DoorWait(Door& door, const WaitGoal& goal);

// Whose key a wait found.
enum class KeySide { kLocal, kCaller };
// Waits, with the full watch, until either side has a key, and says whose it is (the sysop's
// first when both have one). The key is left where it is.
KeySide DoorAwaitKey(Door& door);

int16_t WaitRemoteByte(Door& door, int seconds);

// A key wait's watch begins: the status line drawn, the carrier looked at.
void DoorWatchStart(Door& door, KeyWatch* watch);
// A pause of `ms` (the line's queue brought within its bound first); with a watch, the idle and
// time limits of the key wait it belongs to hold through it (a pause prompt's frames).
void DoorDelay(Door& door, int ms, KeyWatch* watch = nullptr);
// The caller's frames sent and the queue brought within its bound, as before a pause.
void DoorFlushLine(Door& door);
// The last of the queue sent (within the ending's send deadline), then the port closed.
void DoorCloseLine(Door& door);
// The ending message of a key wait, for the caller and the sysop alike, and the end.
[[noreturn]] void DoorEndWithMessage(Door& door, const char* message, int pause_ms, EndKind kind);
