#include "door/output.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <optional>

#include "door/caller_data.h"
#include "door/door.h"
#include "door/screen_diff.h"
#include "door/serial.h"
#include "door/status_line.h"
#include "door/sysop_log.h"
#include "platform/cp437.h"
#include "platform/platform.h"

namespace {

// One finished sysop line to standard error, as boards log a door's: "vellora: ...", without the
// message's leading square, in UTF-8.
void EmitStderrLine(Door& door) {
  std::string_view text = door.stderr_line;
  if (text.starts_with("\xFE ")) text.remove_prefix(2);
  if (!text.empty()) SysopStderrLine(Cp437ToUtf8(text));
  door.stderr_line.clear();
}

void StderrWrite(Door& door, std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (b == '\n') {
      EmitStderrLine(door);
    } else if (b == '\b') {
      if (!door.stderr_line.empty()) door.stderr_line.pop_back();
    } else if (b >= 32) {
      door.stderr_line.push_back(c);
    }
    // Bells, CR and other control bytes mean nothing in a log.
  }
}

void SendToLine(Door& door, std::string_view s) {
  for (char c : s) SerialSendByte(door, static_cast<uint8_t>(c));
}

// Bytes the line could not take never reached the caller: what the model holds is a guess.
void CheckDropped(Door& door) {
  const uint64_t dropped = SerialState(door).SendDropped;
  if (dropped != door.model.dropped) {
    door.model.dropped = dropped;
    door.model.shown.Forget();
  }
}

// The caller's screen as the door means it to be: what it shows, with the cursor and colour owed.
CallerScreen Intended(Door& door) {
  CallerScreen s = door.model.shown;
  if (door.model.owed) {
    s.SetCursor(door.model.owed_col, door.model.owed_row);
    s.SetAttr(door.model.owed_attr);
  }
  return s;
}

void Settle(Door& door) {
  if (!door.model.owed) return;
  door.model.owed = false;
  const std::string bytes =
      SettleBytes(door.model.shown, door.model.owed_col, door.model.owed_row, door.model.owed_attr);
  SendToLine(door, bytes);
  door.model.shown.Feed(bytes);
}

void Gather(Door& door, std::string_view bytes) {
  door.model.gathered += bytes;
  door.model.wanted.Feed(bytes);
}

// After painting, the gathered bytes put the cursor and colour back where the door has them.
void EndPaint(Door& door) {
  if (!door.model.painted) return;
  door.model.painted = false;
  Gather(door, SettleBytes(door.model.wanted, door.local.WhereX(), door.local.WhereY(), door.local.Attr()));
}

// Whether the line carries `bytes` more within `ms`, after what it already holds. A line with
// nothing queued always takes the frame, so even one too slow for the frame rate shows some.
bool LineCarries(Door& door, size_t bytes, int64_t ms) {
  const int64_t queued = SerialQueuedMs(door);
  if (queued <= 0) return true;
  const int64_t rate = SerialLineBytesPerSecond(door);
  const int64_t own = rate > 0 ? static_cast<int64_t>(bytes) * 1000 / rate : 0;
  return queued + own <= ms;
}

// Sends what an open update gathered: its difference, or the bytes themselves. With `frame_ms`
// set, only if the line carries it within that time; returns whether it was sent.
bool SendGathered(Door& door, int64_t frame_ms = -1) {
  EndPaint(door);
  door.model.held = false;
  if (door.model.gathered.empty()) return true;
  const CallerScreen& wanted = door.model.wanted;
  // The difference is used only where the model followed every byte of the update, and only when
  // the model, fed the difference itself, shows what the update would have.
  // A write that ends inside an escape sequence goes out as written: the rest of it follows.
  if (door.model.differences && wanted.Losses() == door.model.shown.Losses() && wanted.CursorKnown() &&
      !wanted.WrapPending() && wanted.AttrInForce() >= 0 && !wanted.InSequence()) {
    if (const std::optional<std::string> diff = DiffCallerScreen(door.model.shown, wanted, false, frame_ms < 0)) {
      CallerScreen after = door.model.shown;
      after.Feed(*diff);
      if (diff->size() < door.model.gathered.size() && CallerScreenShows(after, wanted, false)) {
        if (frame_ms >= 0 && !LineCarries(door, diff->size(), frame_ms)) {
          door.model.held = true;
          return false;
        }
        SendToLine(door, *diff);
        door.model.shown = after;
        door.model.owed = true;
        door.model.owed_col = wanted.Col();
        door.model.owed_row = wanted.Row();
        door.model.owed_attr = wanted.AttrInForce();
        if (after.CursorKnown() && after.Col() == wanted.Col() && after.Row() == wanted.Row() &&
            after.AttrInForce() == wanted.AttrInForce())
          door.model.owed = false;
        door.model.gathered.clear();
        return true;
      }
    }
  }
  if (frame_ms >= 0 && !LineCarries(door, door.model.gathered.size(), frame_ms)) {
    door.model.held = true;
    return false;
  }
  Settle(door);
  SendToLine(door, door.model.gathered);
  door.model.shown = wanted;
  door.model.gathered.clear();
  return true;
}

// A frame held back goes out before anything else is sent or waited for.
void SendHeld(Door& door) {
  if (door.model.held && door.model.depth == 0) SendGathered(door);
}

}  // namespace

bool SysopLinesToStderr() { return HavePlatform() && !Plat().HasKeyboard() && !SysopLinesKeptOffStderr(); }

void DoorStatusLine(Door& door, bool clear) { DrawStatusLine(door, door.local, clear); }

void LocalAnsiChar(Door& door, uint8_t c) { door.interpreter.Feed(door.local, c); }

void LocalWrite(Door& door, std::string_view s) {
  for (char c : s) LocalAnsiChar(door, static_cast<uint8_t>(c));
}

void RemoteWrite(Door& door, std::string_view s) {
  SendHeld(door);
  if (door.model.depth == 0) {
    // A clear goes out as written: a new screen starts from it, whatever line noise did to the
    // old one. Everything else is drawn as what it changes.
    if (s.find("\x1b[2J") != std::string_view::npos || s.find('\f') != std::string_view::npos) {
      Settle(door);
      SendToLine(door, s);
      door.model.shown.Feed(s);
      return;
    }
    DoorUpdate update(door);
    RemoteWrite(door, s);
    return;
  }
  EndPaint(door);
  for (const char c : s) {
    if (c == '\a') {
      // A bell rings where it was written: between what was drawn before it and after it.
      SendGathered(door);
      SendToLine(door, "\a");
      door.model.shown.Feed('\a');
      door.model.wanted = Intended(door);
      continue;
    }
    door.model.gathered += c;
    door.model.wanted.Feed(static_cast<uint8_t>(c));
  }
}

void DoorBeginUpdate(Door& door) {
  if (door.model.depth++ > 0) return;
  if (door.model.held) return;  // the frame held back is part of this one
  CheckDropped(door);
  door.model.wanted = Intended(door);
  door.model.gathered.clear();
}

void DoorEndFrame(Door& door, int64_t frame_ms) {
  if (door.model.depth != 1) {
    DoorEndUpdate(door);
    return;
  }
  door.model.depth = 0;
  SendGathered(door, frame_ms);
}

void DoorPaintCell(Door& door, int col, int row, uint8_t ch, uint8_t attr) {
  // Below the door's window the sysop has the status line; the caller's screen goes on.
  if (row <= door.local.WindowBottom()) door.local.Set(col, row, Cell{ch, attr});
  if (!CallerIsRemote(door)) return;
  DoorUpdate update(door);
  // As written bytes, the cell plainly: they are sent only where the model cannot follow.
  const CallerScreen& w = door.model.wanted;
  const bool here = w.CursorKnown() && !w.WrapPending() && w.Col() == col && w.Row() == row;
  const bool wraps = w.WrapPending() && col == 1 && w.Row() + 1 == row;
  std::string bytes;
  if (!here && !wraps) bytes = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  bytes += SgrStep(w.AttrInForce(), attr);
  bytes += static_cast<char>(ch);
  Gather(door, bytes);
  door.model.painted = true;
}

void DoorEndUpdate(Door& door) {
  if (door.model.depth <= 0 || --door.model.depth > 0) return;
  SendGathered(door);
}

void DoorSetDifferenceUpdates(Door& door, bool on) { door.model.differences = on; }

void DoorResetCallerScreen(Door& door) {
  const bool differences = door.model.differences;
  door.model = CallerModel{};
  door.model.differences = differences;
  door.model.dropped = SerialState(door).SendDropped;
}

void DoorCallerScreenLost(Door& door) {
  SendHeld(door);
  door.model.shown.Forget();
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
  DoorWrite(door, door.caller.AnsiEnabled ? "\x1b[2J\x1b[H" : "\f");
  DoorStatusLine(door, false);
}

void DoorGotoXY(Door& door, int col, int row) {
  if (!door.caller.AnsiEnabled) return;
  DoorWrite(door, "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

int DoorForeground(Door& door) { return door.local.Attr() & 15; }
int DoorBackground(Door& door) { return door.local.Attr() >> 4; }

void LocalConsoleWrite(Door& door, std::string_view s) {
  for (char c : s) door.local.Put(static_cast<uint8_t>(c));
  // With nobody at the console, what is meant for the sysop goes where the board logs it.
  if (SysopLinesToStderr()) StderrWrite(door, s);
  SysopLogWrite(s);
  if (const std::string notice = SysopLogTakeNotice(); !notice.empty()) LocalConsoleWriteLn(door, notice);
}

void LocalConsoleWriteLn(Door& door, std::string_view s) {
  LocalConsoleWrite(door, s);
  LocalConsoleWrite(door, "\r\n");
}

void SaveScreenRect(Door& door, int x1, int y1, int x2, int y2, uint8_t* buffer) {
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col) {
      const Cell cell = door.local.At(col, row);
      *buffer++ = cell.ch;
      *buffer++ = cell.attr;
    }
}

void RestoreScreenRect(Door& door, int x1, int y1, int x2, int y2, const uint8_t* buffer) {
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col) {
      door.local.Set(col, row, Cell{buffer[0], buffer[1]});
      buffer += 2;
    }
}

void ReplayScreen(Door& door, const Screen::Image& saved, int col, int row, int fg, int bg) {
  DoorSetColor(door, fg, bg);
  DoorClearScreen(door);
  int last = 0;
  auto send_cell = [&](int x, int y) {
    const size_t at = static_cast<size_t>(((y - 1) * Screen::kCols + (x - 1)) * 2);
    const uint8_t ch = saved[at];
    const uint8_t attr = saved[at + 1];
    if (door.caller.AnsiEnabled && attr != last) {
      last = attr;
      DoorWrite(door, AnsiColorSequence(attr));
    }
    const char c = static_cast<char>(ch);
    DoorWrite(door, std::string_view(&c, 1));
  };
  for (int y = 1; y <= 22; ++y)
    for (int x = 1; x <= 80; ++x) send_cell(x, y);
  for (int x = 1; x <= 78; ++x) send_cell(x, 23);
  DoorSetColor(door, fg, bg);
  DoorWrite(door, " \b");
  DoorGotoXY(door, col, row);
}

void DoorPresentForPause(Door& door) {
  while (door.model.depth > 0) DoorEndUpdate(door);  // an update never spans a wait
  SerialFlush(door);
  CheckDropped(door);
  if (HavePlatform()) Plat().Present(door.local);
}

void DoorPresent(Door& door) {
  while (door.model.depth > 0) DoorEndUpdate(door);
  SendHeld(door);
  Settle(door);  // the caller may type now: the cursor is where the door means it to be
  SerialFlush(door);
  CheckDropped(door);
  if (HavePlatform()) Plat().Present(door.local);
}
