#include "door/local_logon.h"

#include <string>

#include "door/door.h"
#include "door/output.h"
#include "door/startup_error.h"
#include "door/wait.h"
#include "platform/platform.h"

namespace {

const char kSquare[] = "\xFE ";  // "■ " in code page 437

// Reads the sysop's name from the local keyboard, echoing on the local screen.
std::string ReadLocalName(Door& door) {
  std::string name;
  for (;;) {
    // The local keyboard alone: no line is open yet, and a signal ends the door.
    DoorWait(door, WaitGoal{WaitFor::kLocalKey, -1, 0, nullptr, true});
    const uint8_t key = Plat().ReadKey();
    if (key == 0) {
      Plat().ReadKey();  // extended keys mean nothing here
    } else if (key == 13) {
      LocalConsoleWrite(door, "\r\n");
      return name;
    } else if (key == 8 || key == 127) {
      if (!name.empty()) {
        name.pop_back();
        LocalConsoleWrite(door, "\b \b");
      }
    } else if (key == 27) {
      // ESC clears what was typed.
      while (!name.empty()) {
        name.pop_back();
        LocalConsoleWrite(door, "\b \b");
      }
    } else if (key >= 32 && name.size() < 255) {
      name += static_cast<char>(key);
      LocalConsoleWrite(door, std::string(1, static_cast<char>(key)));
    }
  }
}

}  // namespace

void DoorLocalLogon(Door& door) {
  LocalConsoleWriteLn(door, std::string(kSquare) + "Local Logon");
  if (!Plat().HasKeyboard())
    DoorStartupError(door, std::string(kSquare) + "ERROR: A local logon needs the local keyboard!");
  do {
    LocalConsoleWrite(door, std::string(kSquare) + "Please enter your name: ");
    door.caller.CallerName = ReadLocalName(door);
  } while (door.caller.CallerName.empty());
}
