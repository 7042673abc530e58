// Combined output: every byte goes to the caller's line and through the local interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ansi_interpreter.h"
#include "door/caller_screen.h"
#include "platform/screen.h"

Screen& LocalScreen();
AnsiInterpreter& LocalInterpreter();

void DoorWrite(std::string_view s);
void DoorWriteLn(std::string_view s);
void DoorSetColor(int fg, int bg);
void DoorClearScreen();
void DoorGotoXY(int col, int row);
int DoorForeground();
int DoorBackground();
void RemoteWrite(std::string_view s);
void LocalWrite(std::string_view s);
void LocalSetColor(int fg, int bg);
void LocalAnsiChar(uint8_t c);

// Local screen only, bypassing the interpreter: the sysop's messages. Without a local console
// (--line=stdio, or no terminal) each line also goes to standard error as "vellora: ...".
void LocalConsoleWrite(std::string_view s);
void LocalConsoleWriteLn(std::string_view s);
bool SysopLinesToStderr();

// Screen rectangles in screen coordinates, inclusive; two bytes per cell, rows without gaps.
void SaveScreenRect(int x1, int y1, int x2, int y2, uint8_t* buffer);
void RestoreScreenRect(int x1, int y1, int x2, int y2, const uint8_t* buffer);
void ReplayScreen(const Screen::Image& saved, int col, int row, int fg, int bg);

// The sysop's status line, drawn afresh on the local screen.
void DoorStatusLine(bool clear);

// Sends pending line output and shows the screen on the sysop's display: before every wait.
void DoorPresent();
// The same before a pause, where no key is read: the caller's cursor may stay where the last
// update left it.
void DoorPresentForPause();

// Updates drawn as differences. Between DoorBeginUpdate and DoorEndUpdate the bytes meant for the
// caller are gathered, not sent (the sysop's screen still gets them as they are); at the end only
// what they change on the caller's screen goes out, or the gathered bytes themselves where that
// is no longer or the model of the caller's screen cannot follow them. Never across a wait.
void DoorBeginUpdate();
void DoorEndUpdate();
class DoorUpdate {
 public:
  DoorUpdate() { DoorBeginUpdate(); }
  ~DoorUpdate() { DoorEndUpdate(); }
  DoorUpdate(const DoorUpdate&) = delete;
  DoorUpdate& operator=(const DoorUpdate&) = delete;
};

// Paints one cell of a picture: on the local screen at once (inside the door's window), for the
// caller as part of the open update (its difference draws it). The cursor and colour in force stay
// as they were.
void DoorPaintCell(int col, int row, uint8_t ch, uint8_t attr);

// An animation frame: ends the open update like DoorEndUpdate, but sends it only if the line
// can carry it within `frame_ms` after what is already queued. A frame not sent is kept: the next
// one is drawn against what the caller was actually sent, and the next wait for a key sends what
// is still owed.
void DoorEndFrame(int64_t frame_ms);

// Off: every update goes out as written, as a plain door would send it (for measuring).
void DoorSetDifferenceUpdates(bool on);

// The caller's screen may no longer be what the door sent (chat, the shell, a redraw request):
// updates go out whole until the next clear.
void DoorCallerScreenLost();
// A new line or a new visit: nothing is known of the caller's screen and nothing is owed to it.
void DoorResetCallerScreen();
