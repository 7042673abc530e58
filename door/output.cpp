// Combined output: every write goes through the local interpreter onto the sysop's screen and,
// for a remote caller, into the picture the caller must have (door/caller_frames.cpp).
#include "door/output.h"

#include <string>

#include "door/caller_data.h"
#include "door/door.h"
#include "door/status_line.h"

void DoorStatusLine(Door& door, bool clear) { DrawStatusLine(door, door.local, clear); }

void LocalAnsiChar(Door& door, uint8_t c) { door.interpreter.Feed(door.local, c); }

void LocalWrite(Door& door, std::string_view s) {
  for (char c : s) LocalAnsiChar(door, static_cast<uint8_t>(c));
}

void DoorWrite(Door& door, std::string_view s) {
  LocalWrite(door, s);
  if (CallerIsRemote(door)) RemoteWrite(door, s);
}

void DoorWriteLn(Door& door, std::string_view s) {
  DoorWrite(door, s);
  const uint8_t a = door.local.Attr();
  DoorSetColor(door, 7, 0);
  LocalWrite(door, "\r\n");
  if (CallerIsRemote(door)) RemoteWrite(door, "\r\n");
  DoorSetColor(door, a & 15, a >> 4);
}

void LocalSetColor(Door& door, int fg, int bg) {
  LocalWrite(door, AnsiColorSequence(static_cast<uint8_t>(bg * 16 + fg)));
}

void DoorSetColor(Door& door, int fg, int bg) {
  if (!door.caller.AnsiEnabled) return;
  const uint8_t a = static_cast<uint8_t>(bg * 16 + fg);
  LocalSetColor(door, fg, bg);
  if (CallerIsRemote(door)) RemoteWrite(door, AnsiColorSequence(a));
}

void DoorClearScreen(Door& door) {
  // ANSI.SYS and the BBS terminals after it home the cursor on ESC[2J; xterm-like terminals
  // (PuTTY, a telnet in a Linux console) do not, and every screen is drawn from the top left.
  if (door.caller.AnsiEnabled) {
    LocalWrite(door, "\x1b[2J\x1b[H");
    if (CallerIsRemote(door)) DoorNewCallerScreen(door);
  } else {
    DoorWrite(door, "\f");
  }
  DoorStatusLine(door, false);
}

void DoorGotoXY(Door& door, int col, int row) {
  if (!door.caller.AnsiEnabled) return;
  DoorWrite(door, "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

int DoorForeground(Door& door) { return door.local.Attr() & 15; }
int DoorBackground(Door& door) { return door.local.Attr() >> 4; }
