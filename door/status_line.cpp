#include "door/status_line.h"

#include <string>
#include <system_error>

#include "door/caller_data.h"
#include "door/chat.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/platform.h"

bool StatusHelpPage = false;

namespace {

// Places text on a status row as glyphs, cut at the screen's right edge: a four-digit time in
// the last columns must not wrap and scroll the two status rows.
void At(Screen& screen, int col, int row, const std::string& text) {
  const int y = screen.WindowTop() + row - 1;
  for (char c : text) {
    if (col > Screen::kCols) break;
    screen.Set(col++, y, Cell{static_cast<uint8_t>(c), screen.Attr()});
  }
}

std::string Right3(int value) {
  std::string s = std::to_string(value);
  while (s.size() < 3) s.insert(s.begin(), ' ');
  return s;
}

}  // namespace

void HideCursor() { LocalScreen().SetCursorVisible(false); }
void RestoreCursor() { LocalScreen().SetCursorVisible(true); }

void DoorStatusLine(bool clear) {
  Screen& screen = LocalScreen();
  HideCursor();
  const int x = screen.WhereX();
  const int y = screen.WhereY();
  const uint8_t attr = screen.Attr();
  screen.SetWindow(1, 24, 80, 25);
  screen.SetAttr(0x70);
  if (clear) screen.ClearWindow();
  if (!StatusHelpPage) {
    // A long name is cut before the times so the status window never wraps or scrolls.
    At(screen, 2, 1, gCaller.CallerName.substr(0, 63) + " ");
    At(screen, 66, 1, "Time On  : " + Right3(MinutesOn()));
    At(screen, 2, 2, "Security Level: " + std::to_string(gCaller.SecurityLevel));
    At(screen, 33, 2, "[HOME] For Help");
    const std::string rate = CallerIsRemote() ? "(" + std::to_string(gCaller.CallerBaud) + ")" : "(LOCAL)";
    At(screen, 55 - static_cast<int>(rate.size() / 2), 2, rate);
    At(screen, 66, 2, "Time Left :" + Right3(gCaller.TimeAllowed - MinutesOn()));
  } else {
    At(screen, 2, 1, "[F6] Take 5 Minutes");
    At(screen, 30, 1, "[ALT]+[D] Drop To DOS");
    At(screen, 65, 1, "[F9] Quit Door");
    At(screen, 2, 2, "[F7] Give 5 Minutes");
    At(screen, 30, 2, "[F10] Chat Mode");
  }
  screen.SetWindow(1, 1, 80, 23);
  screen.GotoXY(x, y);
  screen.SetAttr(attr);
  RestoreCursor();
}

uint8_t LocalKey() {
  const uint8_t key = Plat().ReadKey();
  if (key != 0) return key;
  switch (Plat().ReadKey()) {
    case 0x20:
      DoorDosShell();
      break;
    case 0x40:
      gCaller.TimeAllowed = static_cast<int16_t>(gCaller.TimeAllowed - 5);
      DoorStatusLine(false);
      break;
    case 0x41:
      gCaller.TimeAllowed = static_cast<int16_t>(gCaller.TimeAllowed + 5);
      DoorStatusLine(false);
      break;
    case 0x43:
      EndProgram(0);
    case 0x44:
      if (!InChat) ChatMode();
      break;
    case 0x47:
      StatusHelpPage = !StatusHelpPage;
      DoorStatusLine(true);
      break;
    default:
      break;
  }
  return 0;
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
