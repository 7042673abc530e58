#include <cstdio>
#include <string>

#include "door/config.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/startup.h"
#include "game/run_game.h"
#include "game/settings_command.h"
#include "platform/linux_platform.h"

int main(int argc, char** argv) {
  int code = 0;
  if (!ParseCommandLine(argc, argv, &code)) return code;
  if (gConfig.SettingsMode) {
    std::string out, err;
    code = RunSettingsCommand(gConfig.Args, &out, &err);
    std::fputs(out.c_str(), stdout);
    if (!err.empty()) std::fprintf(stderr, "vellora: %s\n", err.c_str());
    return code;
  }
  const bool console = gConfig.Line.kind != LineKind::kStdio;
  auto platform = MakeLinuxPlatform(console);
  SetPlatform(platform.get());
  InstallSignalHandlers();
  code = RunDoorProgram(RunGame);
  // Without a console the report has already gone to standard error with the sysop's lines.
  const bool reported = SysopLinesToStderr();
  RestoreTerminal();
  SetPlatform(nullptr);
  if (!reported && !LastRunTimeReport().empty()) std::fprintf(stderr, "vellora: %s\n", LastRunTimeReport().c_str());
  return code;
}
