#include "door/sysop_keys.h"

#include <string>

#include "door/caller_data.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/status_line.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"

LocalKeyKind TakeLocalKey(uint8_t* key) {
  *key = Plat().ReadKey();
  if (*key != 0) return LocalKeyKind::kKey;
  switch (Plat().ReadKey()) {
    case pckey::kAltD:
      DoorDosShell();
      break;
    case pckey::kF6:
      gCaller.TimeAllowed = static_cast<int16_t>(gCaller.TimeAllowed - 5);
      DoorStatusLine(false);
      break;
    case pckey::kF7:
      gCaller.TimeAllowed = static_cast<int16_t>(gCaller.TimeAllowed + 5);
      DoorStatusLine(false);
      break;
    case pckey::kF9:
      EndProgram(0);
    case pckey::kF10:
      return LocalKeyKind::kChat;
    case pckey::kHome:
      StatusHelpPage = !StatusHelpPage;
      DoorStatusLine(true);
      break;
    default:
      break;
  }
  return LocalKeyKind::kDone;
}

void ServeSysopWhileSending() {
  if (!Plat().HasKeyboard()) return;
  uint8_t key[2];
  if (Plat().PeekKeys(key, 2) < 2 || key[0] != 0) return;
  if (key[1] != pckey::kF9 && key[1] != pckey::kF6 && key[1] != pckey::kF7 && key[1] != pckey::kHome) return;
  uint8_t ignored = 0;
  TakeLocalKey(&ignored);
}

void DoorDosShell() {
  Screen& screen = LocalScreen();
  const int x = screen.WhereX();
  const int y = screen.WhereY();
  const int fg = DoorForeground();
  const int bg = DoorBackground();
  const Screen::Image saved = screen.Save();
  DoorSetColor(14, 0);
  DoorWriteLn("");
  DoorWriteLn("Your sysop has dropped to DOS.....");
  std::string home;
  const int cwd_err = CurrentDirectory(&home);
  screen.SetAttr(7);
  screen.ClearWindow();
  LocalConsoleWriteLn("Type EXIT to return to the door.....");
  DoorPresent();
  DoorCallerScreenLost();
  Plat().RunShell();
  if (cwd_err == 0) {
    const int err = ChangeDirectory(home);
    if (err != 0) FailRunTime("Cannot return to the door's directory " + home + ": " + ErrorText(err));
  }
  screen.Restore(saved);
  screen.GotoXY(x, y);
  ReplayScreen(saved, x, y, fg, bg);
}
