#include "door/startup.h"

#include <string>

#include "door/caller_data.h"
#include "door/charset_choice.h"
#include "door/chat.h"
#include "door/config.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "platform/numbers.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace {

const char kSquare[] = "\xFE ";  // "■ " in code page 437

}  // namespace

void DoorStart(Door& door) {
  SerialSetWaitHook(door, ServeSysopWhileSending);  // the sysop's status keys while a screen goes out
  door.config.ConfigLoaded = false;
  ReadDoorConfig(door);
  if (door.config.Args.size() >= 2) {
    // Text that is not a number (such as "/L") counts as 0.
    const std::string& arg = door.config.Args[1];
    int32_t irq = 0;
    if (!TryParseDoorNumber(arg, &irq)) irq = 0;
    if (irq < 0 || irq > 15) DoorStartupError(door, std::string(kSquare) + "ERROR: Invalid Nonstandard IRQ!");
    door.config.NonstandardIrq = static_cast<int16_t>(irq);
  }
  // A line named on the command line is the caller's, even when the drop file calls the caller
  // local (DOOR.SYS COM0:): otherwise nothing would reach them. A local logon stays local.
  const bool local_logon = door.config.Args.size() >= 2 && UpperCase(door.config.Args[1]) == "/L";
  if (door.config.LineGiven && !local_logon && !CallerIsRemote(door))
    door.caller.CallerBaud = door.config.LockedRate != 0 ? door.config.LockedRate : kUnstatedLineRate;
  if (door.config.Telnet) door.config.Line.telnet = true;
  SerialOpen(door, door.caller.ComPort);
  DoorResetCallerScreen(door);  // the board left the caller's screen as it was
  // A line that was asked for but cannot be opened is a start-up error with its reason, not a
  // lost carrier at the first key.
  if (CallerIsRemote(door) && !SerialIsOpen(door) && !SerialOpenError(door).empty())
    DoorStartupError(door, std::string(kSquare) +
                               "ERROR: " + (door.config.LineFromDropFile ? "DOOR32.SYS comm handle: " : "") +
                               SerialOpenError(door));
  SerialSetParams(door, door.config.LockedRate != 0 ? door.config.LockedRate : door.caller.CallerBaud, 8, 0, 1);
  // Asked before the clock starts: the caller's time is not spent waiting for their terminal.
  door.caller.Charset = DoorChooseCallerCharset(door, door.config.Charset, door.caller.AnsiEnabled);
  DoorStartClock(door);
  Screen& screen = door.local;
  screen.SetAttr(7);
  screen.SetWindow(1, 1, 80, 25);
  screen.ClearWindow();
  screen.SetWindow(1, 1, 80, 23);
  DoorStatusLine(door, true);
  DoorTellLogProblem(door);
}
