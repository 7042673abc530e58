#include <cstdio>
#include <string>
#include <vector>

#include "door/config.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/startup.h"
#include "door/sysop_log.h"
#include "game/run_game.h"
#include "game/settings_command.h"
#include "game/sysop_commands.h"
#include "game/visit_state.h"
#include "platform/linux_platform.h"
#include "platform/run_as_owner.h"

int main(int argc, char** argv) {
  int code = 0;
  if (const std::string command = SysopCommandOf(argc, argv); !command.empty()) {
    std::vector<std::string> args;
    bool taken = false;
    for (int i = 1; i < argc; ++i) {
      if (!taken && command == argv[i]) taken = true;
      else args.emplace_back(argv[i]);
    }
    std::string out, err;
    // Files made or changed here belong to the data directory's owner, as the door's own do.
    if (!ActAsOwnerOf(".", &err)) {
      SysopStderrLine(err);
      return 1;
    }
    code = RunSysopCommand(command, args, &out, &err);
    std::fputs(out.c_str(), stdout);
    if (!err.empty()) SysopStderrLine(err);
    return code;
  }
  Door door;
  if (!ParseCommandLine(argc, argv, door.config, &code)) return code;
  if (door.config.SettingsMode) {
    std::string out, err;
    // Files made or changed here belong to the data directory's owner, as the door's own do.
    if (!ActAsOwnerOf(".", &err)) {
      SysopStderrLine(err);
      return 1;
    }
    code = RunSettingsCommand(door.config.Args, &out, &err);
    std::fputs(out.c_str(), stdout);
    if (!err.empty()) SysopStderrLine(err);
    return code;
  }
  const bool console = door.config.Line.kind != LineKind::kStdio;
  auto platform = MakeLinuxPlatform(console);
  SetPlatform(platform.get());
  InstallSignalHandlers();
  code = RunDoorProgram(door, [&door] {
    Visit visit(door);
    RunGame(visit);
  });
  // Without a console the report has already gone to standard error with the sysop's lines, or
  // to the log alone when standard error is the caller's screen.
  const bool reported = SysopLinesToStderr() || SysopLinesKeptOffStderr();
  RestoreTerminal();
  SetPlatform(nullptr);
  if (!reported && !door.last_report.empty()) SysopStderrLine(door.last_report);
  return code;
}
