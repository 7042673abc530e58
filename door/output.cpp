#include "door/output.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <optional>

#include "door/caller_data.h"
#include "door/screen_diff.h"
#include "door/serial.h"
#include "door/status_line.h"
#include "door/sysop_log.h"
#include "platform/cp437.h"
#include "platform/platform.h"

namespace {
Screen gScreen;
AnsiInterpreter gInterpreter;
std::string gStderrLine;  // a sysop line being gathered for standard error

// One finished sysop line to standard error, as boards log a door's: "vellora: ...", without the
// message's leading square, in UTF-8.
void EmitStderrLine() {
  std::string_view text = gStderrLine;
  if (text.starts_with("\xFE ")) text.remove_prefix(2);
  if (!text.empty()) {
    const std::string line = "vellora: " + Cp437ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  gStderrLine.clear();
}

void StderrWrite(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (b == '\n') {
      EmitStderrLine();
    } else if (b == '\b') {
      if (!gStderrLine.empty()) gStderrLine.pop_back();
    } else if (b >= 32) {
      gStderrLine.push_back(c);
    }
    // Bells, CR and other control bytes mean nothing in a log.
  }
}

struct CallerModel {
  CallerScreen shown;     // what the caller's terminal shows
  uint64_t dropped = 0;   // the serial driver's count of dropped bytes when last looked at
  int depth = 0;          // open updates
  CallerScreen wanted;    // the open update's result, as the bytes written would leave it
  std::string gathered;   // the open update's bytes as written
  bool differences = true;
  // Cells painted since the last written byte: the gathered bytes left the cursor and colour
  // where the last painted cell put them, not where the door has them.
  bool painted = false;
  // A frame the line could not carry in time: gathered, not sent, until the next frame or wait.
  bool held = false;
  // After a difference the cursor and colour stay where its last change left them until
  // something depends on them: the next bytes sent as written, or a wait for a key.
  bool owed = false;
  int owed_col = 1, owed_row = 1, owed_attr = 7;
};
CallerModel gModel;

void SendToLine(std::string_view s) {
  for (char c : s) SerialSendByte(static_cast<uint8_t>(c));
}

// Bytes the line could not take never reached the caller: what the model holds is a guess.
void CheckDropped() {
  const uint64_t dropped = SerialState().SendDropped;
  if (dropped != gModel.dropped) {
    gModel.dropped = dropped;
    gModel.shown.Forget();
  }
}

// The caller's screen as the door means it to be: what it shows, with the cursor and colour owed.
CallerScreen Intended() {
  CallerScreen s = gModel.shown;
  if (gModel.owed) {
    s.SetCursor(gModel.owed_col, gModel.owed_row);
    s.SetAttr(gModel.owed_attr);
  }
  return s;
}

void Settle() {
  if (!gModel.owed) return;
  gModel.owed = false;
  const std::string bytes = SettleBytes(gModel.shown, gModel.owed_col, gModel.owed_row, gModel.owed_attr);
  SendToLine(bytes);
  gModel.shown.Feed(bytes);
}

void Gather(std::string_view bytes) {
  gModel.gathered += bytes;
  gModel.wanted.Feed(bytes);
}

// After painting, the gathered bytes put the cursor and colour back where the door has them.
void EndPaint() {
  if (!gModel.painted) return;
  gModel.painted = false;
  Gather(SettleBytes(gModel.wanted, gScreen.WhereX(), gScreen.WhereY(), gScreen.Attr()));
}

// Whether the line carries `bytes` more within `ms`, after what it already holds. A line with
// nothing queued always takes the frame, so even one too slow for the frame rate shows some.
bool LineCarries(size_t bytes, int64_t ms) {
  const int64_t queued = SerialQueuedMs();
  if (queued <= 0) return true;
  const int64_t rate = SerialLineBytesPerSecond();
  const int64_t own = rate > 0 ? static_cast<int64_t>(bytes) * 1000 / rate : 0;
  return queued + own <= ms;
}

// Sends what an open update gathered: its difference, or the bytes themselves. With `frame_ms`
// set, only if the line carries it within that time; returns whether it was sent.
bool SendGathered(int64_t frame_ms = -1) {
  EndPaint();
  gModel.held = false;
  if (gModel.gathered.empty()) return true;
  const CallerScreen& wanted = gModel.wanted;
  // The difference is used only where the model followed every byte of the update, and only when
  // the model, fed the difference itself, shows what the update would have.
  // A write that ends inside an escape sequence goes out as written: the rest of it follows.
  if (gModel.differences && wanted.Losses() == gModel.shown.Losses() && wanted.CursorKnown() &&
      !wanted.WrapPending() && wanted.AttrInForce() >= 0 && !wanted.InSequence()) {
    if (const std::optional<std::string> diff = DiffCallerScreen(gModel.shown, wanted, false, frame_ms < 0)) {
      CallerScreen after = gModel.shown;
      after.Feed(*diff);
      if (diff->size() < gModel.gathered.size() && CallerScreenShows(after, wanted, false)) {
        if (frame_ms >= 0 && !LineCarries(diff->size(), frame_ms)) {
          gModel.held = true;
          return false;
        }
        SendToLine(*diff);
        gModel.shown = after;
        gModel.owed = true;
        gModel.owed_col = wanted.Col();
        gModel.owed_row = wanted.Row();
        gModel.owed_attr = wanted.AttrInForce();
        if (after.CursorKnown() && after.Col() == wanted.Col() && after.Row() == wanted.Row() &&
            after.AttrInForce() == wanted.AttrInForce())
          gModel.owed = false;
        gModel.gathered.clear();
        return true;
      }
    }
  }
  if (frame_ms >= 0 && !LineCarries(gModel.gathered.size(), frame_ms)) {
    gModel.held = true;
    return false;
  }
  Settle();
  SendToLine(gModel.gathered);
  gModel.shown = wanted;
  gModel.gathered.clear();
  return true;
}

// A frame held back goes out before anything else is sent or waited for.
void SendHeld() {
  if (gModel.held && gModel.depth == 0) SendGathered();
}

}  // namespace

bool SysopLinesToStderr() { return HavePlatform() && !Plat().HasKeyboard(); }

Screen& LocalScreen() { return gScreen; }
AnsiInterpreter& LocalInterpreter() { return gInterpreter; }

void DoorStatusLine(bool clear) { DrawStatusLine(gScreen, clear); }

void LocalAnsiChar(uint8_t c) { gInterpreter.Feed(gScreen, c); }

void LocalWrite(std::string_view s) {
  for (char c : s) LocalAnsiChar(static_cast<uint8_t>(c));
}

void RemoteWrite(std::string_view s) {
  SendHeld();
  if (gModel.depth == 0) {
    // A clear goes out as written: a new screen starts from it, whatever line noise did to the
    // old one. Everything else is drawn as what it changes.
    if (s.find("\x1b[2J") != std::string_view::npos || s.find('\f') != std::string_view::npos) {
      Settle();
      SendToLine(s);
      gModel.shown.Feed(s);
      return;
    }
    DoorUpdate update;
    RemoteWrite(s);
    return;
  }
  EndPaint();
  for (const char c : s) {
    if (c == '\a') {
      // A bell rings where it was written: between what was drawn before it and after it.
      SendGathered();
      SendToLine("\a");
      gModel.shown.Feed('\a');
      gModel.wanted = Intended();
      continue;
    }
    gModel.gathered += c;
    gModel.wanted.Feed(static_cast<uint8_t>(c));
  }
}

void DoorBeginUpdate() {
  if (gModel.depth++ > 0) return;
  if (gModel.held) return;  // the frame held back is part of this one
  CheckDropped();
  gModel.wanted = Intended();
  gModel.gathered.clear();
}

void DoorEndFrame(int64_t frame_ms) {
  if (gModel.depth != 1) {
    DoorEndUpdate();
    return;
  }
  gModel.depth = 0;
  SendGathered(frame_ms);
}

void DoorPaintCell(int col, int row, uint8_t ch, uint8_t attr) {
  // Below the door's window the sysop has the status line; the caller's screen goes on.
  if (row <= gScreen.WindowBottom()) gScreen.Set(col, row, Cell{ch, attr});
  if (!CallerIsRemote()) return;
  DoorUpdate update;
  // As written bytes, the cell plainly: they are sent only where the model cannot follow.
  const CallerScreen& w = gModel.wanted;
  const bool here = w.CursorKnown() && !w.WrapPending() && w.Col() == col && w.Row() == row;
  const bool wraps = w.WrapPending() && col == 1 && w.Row() + 1 == row;
  std::string bytes;
  if (!here && !wraps) bytes = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  bytes += SgrStep(w.AttrInForce(), attr);
  bytes += static_cast<char>(ch);
  Gather(bytes);
  gModel.painted = true;
}

void DoorEndUpdate() {
  if (gModel.depth <= 0 || --gModel.depth > 0) return;
  SendGathered();
}

void DoorSetDifferenceUpdates(bool on) { gModel.differences = on; }

void DoorResetCallerScreen() {
  const bool differences = gModel.differences;
  gModel = CallerModel{};
  gModel.differences = differences;
  gModel.dropped = SerialState().SendDropped;
}

void DoorCallerScreenLost() {
  SendHeld();
  gModel.shown.Forget();
}

void DoorWrite(std::string_view s) {
  LocalWrite(s);
  if (CallerIsRemote()) RemoteWrite(s);
}

void DoorWriteLn(std::string_view s) {
  DoorWrite(s);
  const uint8_t a = gScreen.Attr();
  DoorSetColor(7, 0);
  LocalWrite("\r\n");
  if (CallerIsRemote()) RemoteWrite("\r\n");
  DoorSetColor(a & 15, a >> 4);
}

void LocalSetColor(int fg, int bg) {
  LocalWrite(AnsiColorSequence(static_cast<uint8_t>(bg * 16 + fg)));
}

void DoorSetColor(int fg, int bg) {
  if (!gCaller.AnsiEnabled) return;
  const uint8_t a = static_cast<uint8_t>(bg * 16 + fg);
  LocalSetColor(fg, bg);
  if (CallerIsRemote()) RemoteWrite(AnsiColorSequence(a));
}

void DoorClearScreen() {
  // ANSI.SYS and the BBS terminals after it home the cursor on ESC[2J; xterm-like terminals
  // (PuTTY, a telnet in a Linux console) do not, and every screen is drawn from the top left.
  DoorWrite(gCaller.AnsiEnabled ? "\x1b[2J\x1b[H" : "\f");
  DoorStatusLine(false);
}

void DoorGotoXY(int col, int row) {
  if (!gCaller.AnsiEnabled) return;
  DoorWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

int DoorForeground() { return gScreen.Attr() & 15; }
int DoorBackground() { return gScreen.Attr() >> 4; }

void LocalConsoleWrite(std::string_view s) {
  for (char c : s) gScreen.Put(static_cast<uint8_t>(c));
  // With nobody at the console, what is meant for the sysop goes where the board logs it.
  if (SysopLinesToStderr()) StderrWrite(s);
  SysopLogWrite(s);
}

void LocalConsoleWriteLn(std::string_view s) {
  LocalConsoleWrite(s);
  LocalConsoleWrite("\r\n");
}

void SaveScreenRect(int x1, int y1, int x2, int y2, uint8_t* buffer) {
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col) {
      const Cell cell = gScreen.At(col, row);
      *buffer++ = cell.ch;
      *buffer++ = cell.attr;
    }
}

void RestoreScreenRect(int x1, int y1, int x2, int y2, const uint8_t* buffer) {
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col) {
      gScreen.Set(col, row, Cell{buffer[0], buffer[1]});
      buffer += 2;
    }
}

void ReplayScreen(const Screen::Image& saved, int col, int row, int fg, int bg) {
  DoorSetColor(fg, bg);
  DoorClearScreen();
  int last = 0;
  auto send_cell = [&](int x, int y) {
    const size_t at = static_cast<size_t>(((y - 1) * Screen::kCols + (x - 1)) * 2);
    const uint8_t ch = saved[at];
    const uint8_t attr = saved[at + 1];
    if (gCaller.AnsiEnabled && attr != last) {
      last = attr;
      DoorWrite(AnsiColorSequence(attr));
    }
    const char c = static_cast<char>(ch);
    DoorWrite(std::string_view(&c, 1));
  };
  for (int y = 1; y <= 22; ++y)
    for (int x = 1; x <= 80; ++x) send_cell(x, y);
  for (int x = 1; x <= 78; ++x) send_cell(x, 23);
  DoorSetColor(fg, bg);
  DoorWrite(" \b");
  DoorGotoXY(col, row);
}

void DoorPresentForPause() {
  while (gModel.depth > 0) DoorEndUpdate();  // an update never spans a wait
  SerialFlush();
  CheckDropped();
  if (HavePlatform()) Plat().Present(gScreen);
}

void DoorPresent() {
  while (gModel.depth > 0) DoorEndUpdate();
  SendHeld();
  Settle();  // the caller may type now: the cursor is where the door means it to be
  SerialFlush();
  CheckDropped();
  if (HavePlatform()) Plat().Present(gScreen);
}
