#include "door/exit_handler.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "door/config.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/version.h"
#include "door/sysop_log.h"
#include "platform/platform.h"

void DoorExitHandler(Door& door) {
  // The goodbye and its pause take about two seconds, and no more when the caller's line takes
  // nothing: an ending is never held by a caller who stopped reading.
  constexpr int64_t kGoodbyeMs = 2000;
  const int64_t goodbye_end = HavePlatform() ? Plat().MonotonicMs() + kGoodbyeMs : -1;
  SerialSetSendDeadline(door, goodbye_end);
  try {
    ClearPendingSignal();
    if (!CallerIsRemote(door) || CarrierDetected(door)) {
      DoorSetColor(door, 10, 0);
      DoorWrite(door, "Thanks for playing Vellora!");
      if (door.config.ConfigLoaded) {
        DoorSetColor(door, 9, 0);
        DoorWrite(door, "  Returning you to ");
        DoorSetColor(door, 12, 8);
        DoorWrite(door, door.config.BbsName.empty() ? std::string("the board") : door.config.BbsName);
        DoorSetColor(door, 10, 0);
        DoorWrite(door, " ...");
      }
      DoorWriteLn(door, "");
      DoorSetColor(door, 14, 0);
      DoorWriteLn(door, std::string("Vellora v") + kVelloraVersion + " - the slot machine door");
      DoorSetColor(door, 7, 0);
      DoorPresent(door);
      DoorDelay(door, goodbye_end < 0 ? kGoodbyeMs
                                      : static_cast<int>(std::max<int64_t>(0, goodbye_end - Plat().MonotonicMs())));
    }
  } catch (const ProgramEnd&) {
    // A signal during the closing pause: finish putting things back.
  }
  DoorSetColor(door, 7, 0);
  SerialFlush(door);
  SerialClose(door);
  Screen& screen = door.local;
  screen.SetAttr(7);
  screen.SetWindow(1, 24, 80, 25);
  screen.ClearWindow();
  if (HavePlatform()) Plat().Present(screen);
}

// Where every ending lands: what follows the catches runs however the body ended.
int RunDoorProgram(Door& door, const std::function<void()>& body) {
  int code = 0;
  std::string report;
  try {
    body();
  } catch (const ProgramEnd& end) {
    code = end.code;
  } catch (const RunTimeError& error) {
    code = error.code;
    report = error.report;
  } catch (const std::exception& error) {
    // Nothing should get here; if it does, the sysop still gets the terminal back and a reason.
    code = 1;
    report = std::string("Run-time error: ") + error.what();
  }
  if (!report.empty()) {
    LocalConsoleWriteLn(door, "");
    LocalConsoleWriteLn(door, report);
  }
  DoorExitHandler(door);
  SysopLogFlush();
  door.last_report = report;
  return code;
}
