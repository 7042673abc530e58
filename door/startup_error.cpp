/*
 * Reports start-up trouble on the sysop's console; the log_problem_told flag, kept in the door,
 * stops a second log notice.
 */
#include "door/startup_error.h"

#include <cstring>
#include <string>

#include "door/config.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/output.h"

namespace {

const char kSquare[] = "\xFE ";  // "■ " in code page 437

}  // namespace

void DoorTellLogProblem(Door& door) {
  if (door.config.LogError == 0 || door.log_problem_told) return;
  door.log_problem_told = true;
  LocalConsoleWriteLn(door, std::string(kSquare) + "The log '" + door.config.LogPath + "' cannot be opened (" +
                                std::strerror(door.config.LogError) + "): playing on without it");
}

void DoorStartupError(Door& door, const std::string& message) {
  DoorTellLogProblem(door);
  // The log and standard error drop bells, so these reach only the local screen.
  LocalConsoleWrite(door, "\a\a");
  LocalConsoleWriteLn(door, message);
  // EndProgram must not return, since this function is declared noreturn.
  EndProgram(0);
}
