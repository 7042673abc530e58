#include "door/sysop_keys.h"

#include <string>

#include "door/caller_data.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/screen_rects.h"
#include "door/status_line.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"

LocalKeyKind TakeLocalKey(Door& door, uint8_t* key) {
  *key = Plat().ReadKey();
  if (*key != 0) return LocalKeyKind::kKey;
  switch (Plat().ReadKey()) {
    case pckey::kAltD:
      DoorDosShell(door);
      break;
    case pckey::kF6:
      door.caller.TimeAllowed = static_cast<int16_t>(door.caller.TimeAllowed - 5);
      DoorStatusLine(door, false);
      break;
    case pckey::kF7:
      door.caller.TimeAllowed = static_cast<int16_t>(door.caller.TimeAllowed + 5);
      DoorStatusLine(door, false);
      break;
    case pckey::kF9:
      EndProgram(0, EndKind::kF9);
    case pckey::kF10:
      return LocalKeyKind::kChat;
    case pckey::kHome:
      door.status_help_page = !door.status_help_page;
      DoorStatusLine(door, true);
      break;
    default:
      break;
  }
  return LocalKeyKind::kDone;
}

void ServeSysopWhileSending(Door& door) {
  if (!Plat().HasKeyboard()) return;
  uint8_t key[2];
  if (Plat().PeekKeys(key, 2) < 2 || key[0] != 0) return;
  if (key[1] != pckey::kF9 && key[1] != pckey::kF6 && key[1] != pckey::kF7 && key[1] != pckey::kHome) return;
  uint8_t ignored = 0;
  TakeLocalKey(door, &ignored);
}

void DoorDosShell(Door& door) {
  Screen& screen = door.local;
  const int x = screen.WhereX();
  const int y = screen.WhereY();
  const int fg = DoorForeground(door);
  const int bg = DoorBackground(door);
  const Screen::Image saved = screen.Save();
  DoorSetColor(door, 14, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, "Your sysop has dropped to DOS.....");
  std::string home;
  const int cwd_err = CurrentDirectory(&home);
  screen.SetAttr(7);
  screen.ClearWindow();
  LocalConsoleWriteLn(door, "Type EXIT to return to the door.....");
  DoorPresent(door);
  DoorCallerScreenLost(door);
  Plat().RunShell();
  if (cwd_err == 0) {
    const int err = ChangeDirectory(home);
    if (err != 0) FailRunTime("Cannot return to the door's directory " + home + ": " + ErrorText(err));
  }
  screen.Restore(saved);
  screen.GotoXY(x, y);
  ReplayScreen(door, saved, x, y, fg, bg);
}
