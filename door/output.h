// Combined output: every byte goes to the caller's line and through the local interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Door;

void DoorWrite(Door& door, std::string_view s);
void DoorWriteLn(Door& door, std::string_view s);
void DoorSetColor(Door& door, int fg, int bg);
void DoorClearScreen(Door& door);
void DoorGotoXY(Door& door, int col, int row);
int DoorForeground(Door& door);
int DoorBackground(Door& door);
void RemoteWrite(Door& door, std::string_view s);
void LocalWrite(Door& door, std::string_view s);
void LocalSetColor(Door& door, int fg, int bg);
void LocalAnsiChar(Door& door, uint8_t c);

// Local screen only, bypassing the interpreter: the sysop's messages. Without a local console
// (--line=stdio, or no terminal) each line also goes to standard error as "vellora: ...".
void LocalConsoleWrite(Door& door, std::string_view s);
void LocalConsoleWriteLn(Door& door, std::string_view s);
bool SysopLinesToStderr();

// The sysop's status line, drawn afresh on the local screen.
void DoorStatusLine(Door& door, bool clear);

// Sends the caller's frames and shows the screen on the sysop's display, then lets the line's
// queue come within its bound (door/wait.cpp): before every wait.
void DoorPresent(Door& door);
// The same before a pause, where no key is read: the caller's cursor may stay where the last
// update left it.
void DoorPresentForPause(Door& door);
// The sending and showing alone, which never waits (the one wait's own present).
void DoorShow(Door& door, bool settle);

// Updates: between DoorBeginUpdate and the end of the update the door's writes and paints make one
// frame, drawn as what it changes on the caller's screen (or as written where the picture cannot
// say what the writes do). Closing an update sends nothing: its frame goes out at the next write,
// paint or present outside an update. Never across a wait.
void DoorBeginUpdate(Door& door);
void DoorEndUpdate(Door& door);     // closes and sends
void DoorCloseUpdate(Door& door) noexcept;
class DoorUpdate {
 public:
  explicit DoorUpdate(Door& door) : door_(door) { DoorBeginUpdate(door_); }
  ~DoorUpdate() { DoorCloseUpdate(door_); }
  DoorUpdate(const DoorUpdate&) = delete;
  DoorUpdate& operator=(const DoorUpdate&) = delete;

 private:
  Door& door_;
};

// The caller's screen is cleared and homed: a new screen, which goes out from the clear.
void DoorNewCallerScreen(Door& door);
// Outside an update, sends the frame its writes left (not an animation frame held back).
void DoorSendFrames(Door& door);

// Paints one cell of a picture: on the local screen at once (inside the door's window), for the
// caller as part of the open update (its difference draws it). The cursor and colour in force stay
// as they were.
void DoorPaintCell(Door& door, int col, int row, uint8_t ch, uint8_t attr);

// An animation frame: ends the open update like DoorEndUpdate, with the cursor where the door has
// it, but sends it only if the line can carry it within `frame_ms` after what is already queued.
// A frame not sent stays open: the next one is drawn on top of it, and the next wait sends it.
void DoorEndFrame(Door& door, int64_t frame_ms);

// Off: every update goes out as written, as a plain door would send it (for measuring).
void DoorSetDifferenceUpdates(Door& door, bool on);

// The caller's screen may no longer be what the door sent (chat, the shell, a redraw request):
// updates go out whole until the next clear.
void DoorCallerScreenLost(Door& door);
// A new line or a new visit: nothing is known of the caller's screen and nothing is owed to it.
void DoorResetCallerScreen(Door& door);
