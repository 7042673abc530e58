#include "door/output.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "door/caller_data.h"
#include "door/serial.h"
#include "door/status_line.h"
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
}  // namespace

bool SysopLinesToStderr() { return HavePlatform() && !Plat().HasKeyboard(); }

Screen& LocalScreen() { return gScreen; }
AnsiInterpreter& LocalInterpreter() { return gInterpreter; }

void LocalAnsiChar(uint8_t c) { gInterpreter.Feed(gScreen, c); }

void LocalWrite(std::string_view s) {
  for (char c : s) LocalAnsiChar(static_cast<uint8_t>(c));
}

void RemoteWrite(std::string_view s) {
  for (char c : s) SerialSendByte(static_cast<uint8_t>(c));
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

void DoorPresent() {
  SerialFlush();
  if (HavePlatform()) Plat().Present(gScreen);
}
