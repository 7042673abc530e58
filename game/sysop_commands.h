// The sysop's commands beside --settings: the players, who is playing, the bulletins now, a new
// season, the scores as JSON. Each works on the data files in DataDir(), as a transaction like the
// game's own (safe while any number of nodes play), writes what it shows to *out and what went wrong
// to *err, and returns the exit code: 0 done, 1 a file that cannot be read or written or a request
// that cannot be carried out (no such player, several, a node in the way), 2 a bad command line.
#pragma once

#include <string>
#include <vector>

// The command among the arguments (argv[1..]), or "" when none is: "--players", "--player",
// "--remove-player", "--who", "--bulletins", "--new-season", "--scores-json".
std::string SysopCommandOf(int argc, char** argv);
// Runs it with every argument but the command itself.
int RunSysopCommand(const std::string& command, const std::vector<std::string>& args, std::string* out,
                    std::string* err);

int RunPlayersCommand(const std::vector<std::string>& args, std::string* out, std::string* err);
int RunPlayerCommand(const std::vector<std::string>& args, std::string* out, std::string* err);
int RunRemovePlayerCommand(const std::vector<std::string>& args, std::string* out, std::string* err);
int RunWhoCommand(const std::vector<std::string>& args, std::string* out, std::string* err);
int RunBulletinsCommand(const std::vector<std::string>& args, std::string* out, std::string* err);
int RunNewSeasonCommand(const std::vector<std::string>& args, std::string* out, std::string* err);
int RunScoresJsonCommand(const std::vector<std::string>& args, std::string* out, std::string* err);
