// The sysop's own lines on the local screen, bypassing the interpreter; without a local console
// they go where the board logs its door's standard error.
#include <cstdio>
#include <string>

#include "door/door.h"
#include "door/output.h"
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

}  // namespace

bool SysopLinesToStderr() { return HavePlatform() && !Plat().HasKeyboard() && !SysopLinesKeptOffStderr(); }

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
