/*
 * Finds a sysop command on the command line and runs it, with one table serving both the search
 * and the dispatch.
 */
#include "game/sysop_commands.h"

#include <string_view>

namespace {

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>&, std::string*, std::string*);
};

constexpr Command kCommands[] = {
    {"--players", RunPlayersCommand},     {"--player", RunPlayerCommand},     {"--remove-player", RunRemovePlayerCommand},
    {"--who", RunWhoCommand},             {"--bulletins", RunBulletinsCommand}, {"--new-season", RunNewSeasonCommand},
    {"--scores-json", RunScoresJsonCommand},
};

}  // namespace

std::string SysopCommandOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Arguments are read left to right and the first known word decides: "--help --who" gives "",
    // while "--who --help" gives "--who".
    if (arg == "-h" || arg == "--help" || arg == "--version") return "";  // answered as for the door
    for (const Command& c : kCommands)
      if (arg == c.name) return c.name;
  }
  return "";
}

int RunSysopCommand(const std::string& command, const std::vector<std::string>& args, std::string* out,
                    std::string* err) {
  // Names must match exactly; the handler's own exit code is passed through unchanged.
  for (const Command& c : kCommands)
    if (command == c.name) return c.run(args, out, err);
  *err = command + ": not a sysop command";
  return 2;
}
