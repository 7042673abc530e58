#include "door/command_line.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "door/charset_choice.h"
#include "door/config.h"
#include "door/version.h"
#include "door/sysop_log.h"
#include "platform/numbers.h"
#include "platform/program_info.h"

const char* const kDoorUsageLine = "Usage: vellora CONFIG [/L | IRQ] [--line=LINE] [--telnet] [--charset=SET]\n";

namespace {

constexpr const char* kUsage =
    "Usage: vellora CONFIG [/L | IRQ] [--line=LINE] [--telnet] [--charset=SET]\n"
    "               [--drop=DIR] [--log=FILE] [--name=real|alias] [--seed=N]\n"
    "       vellora --settings [seclevel=N] [betlimit=N] [bells=on|off] [random=on|off]\n"
    "       vellora --players [--by=cash|name] | --player NAME|#N [cash=N] [minutes=N]\n"
    "       vellora --remove-player NAME|#N | --who | --bulletins | --scores-json\n"
    "       vellora --new-season [--keep-club|--clear-club]\n"
    "A slot-machine door for bulletin board systems.\n"
    "\n"
    "  CONFIG          the door configuration file (five lines: BBS type, drop-file\n"
    "                  directory, board name, sysop name, locked port rate or 0)\n"
    "  /L              local logon: asks for a name, reads no drop file\n"
    "  IRQ             0-15, the interrupt line of a port that does not use its usual one\n"
    "  --line=LINE     where the caller is, instead of COM n = /dev/ttyS<n-1>:\n"
    "                    /dev/...          a serial or modem tty\n"
    "                    stdio             standard input and output (no local console)\n"
    "                    fd:N              an already connected socket on descriptor N\n"
    "                    tcp:HOST:PORT     connect to a board waiting on a TCP port\n"
    "  --telnet        the socket line speaks telnet (DOOR32.SYS comm type 2 implies it\n"
    "                  when no --line is given)\n"
    "  --charset=SET   the caller's character set: cp437, utf8, or auto (the default:\n"
    "                  the door asks the caller's terminal whether it decodes UTF-8)\n"
    "  --drop=DIR      the drop file's directory, in place of configuration line 2\n"
    "  --log=FILE      append every start-up error, sysop line and run-time report to FILE,\n"
    "                  one line each with the date, time and node\n"
    "  --name=real|alias  which name from DOOR.SYS or DOOR32.SYS keys the caller's record\n"
    "                  (default real)\n"
    "  --settings      show the sysop settings in Stats.Dat (in the data directory), or\n"
    "                  change them: seclevel=1-9999 betlimit=1-1000000 bells=on|off random=on|off\n"
    "  --seed=N        seed the random source (a reproducible run)\n"
    "  An option's value may also follow it as the next argument: --line /dev/ttyS0.\n"
    "Sysop commands, on the data files in the working directory (safe while nodes play):\n"
    "  --players       every player: name, cash, minutes left today, last played;\n"
    "                  --by=cash (richest first, the default) or --by=name\n"
    "  --player NAME   one player (found as the game finds a caller; #N for record N);\n"
    "                  cash=N minutes=N set them, cash=+N cash=-N minutes=+N add or take\n"
    "  --remove-player NAME  remove a record (not while that caller plays)\n"
    "  --who           the nodes in the door now: node, caller, since when, cash\n"
    "  --bulletins     write SLOT_TOP.ANS and BILLIONS.ANS now, as a caller's exit does\n"
    "  --new-season    start the players, top ten and jackpot afresh (the old files are\n"
    "                  kept in Season-DATE/; settings and the club stay, --clear-club\n"
    "                  clears the club); refused while anyone plays\n"
    "  --scores-json   the top ten, club, jackpot and who is playing as JSON\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n";

// The options that take a value.
constexpr std::string_view kValueOptions[] = {"--line", "--charset", "--drop", "--log", "--name", "--seed"};

bool TakesValue(std::string_view arg) {
  for (std::string_view o : kValueOptions)
    if (arg == o) return true;
  return false;
}

// argv without the program name, `--opt value` joined into `--opt=value` as people type both.
std::vector<std::string> JoinedArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (TakesValue(arg) && i + 1 < argc) arg += std::string("=") + argv[++i];
    args.push_back(std::move(arg));
  }
  return args;
}

bool ParseSeed(const std::string& text, uint64_t* seed) {
  NumberSyntax decimal;
  decimal.max = UINT64_MAX;
  NumberValue v;
  if (!ParseNumber(text, decimal, &v)) return false;
  *seed = v.magnitude;
  return true;
}

// An error in the command line, on standard error and in the log.
void CommandLineError(const std::string& text) {
  SysopStderrLine(text);
  SysopLogAppendUtf8(text);
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, DoorConfig& config, int* exit_code) {
  config.Args.clear();
  const std::vector<std::string> args = JoinedArguments(argc, argv);
  // The log first, so that whatever goes wrong after it, the command line included, is in it.
  for (const std::string& arg : args) {
    if (arg.starts_with("--log=")) config.LogPath = arg.substr(6);
    if (arg == "--line=stdio") SysopLogSetCallerOnStdio(true);
  }
  // Standard error is then the caller's screen, and a sysop line needs a place of its own.
  if (config.LogPath.empty() && SysopLinesKeptOffStderr()) config.LogPath = kDefaultSysopLog;
  if (!config.LogPath.empty()) config.LogError = SysopLogOpen(config.LogPath);
  const ProgramInfo info{"vellora", kVelloraVersion, kUsage};
  for (const std::string& arg : args) {
    if (AnswerHelpOrVersion(arg, info)) {
      *exit_code = 0;
      return false;
    }
    if (TakesValue(arg)) {
      CommandLineError(arg + " needs a value: " + arg + "=VALUE (see vellora --help)");
      *exit_code = 2;
      return false;
    }
    if (arg.starts_with("--line=")) {
      std::string error;
      if (!ParseLineSpec(arg.substr(7), &config.Line, &error)) {
        CommandLineError(arg + ": " + error);
        *exit_code = 2;
        return false;
      }
      config.LineGiven = true;
      continue;
    }
    if (arg.starts_with("--charset=")) {
      if (!ParseCallerCharset(arg.substr(10), &config.Charset)) {
        CommandLineError(arg + ": the character set is cp437, utf8 or auto");
        *exit_code = 2;
        return false;
      }
      continue;
    }
    if (arg == "--telnet") {
      config.Telnet = true;
      continue;
    }
    if (arg == "--settings") {
      config.SettingsMode = true;
      continue;
    }
    if (arg.starts_with("--drop=")) {
      if (arg.size() == 7) {
        CommandLineError("--drop= needs the directory that holds the drop file");
        *exit_code = 2;
        return false;
      }
      config.DropOverride = arg.substr(7);
      config.DropGiven = true;
      continue;
    }
    if (arg.starts_with("--log=")) {
      if (arg.size() == 6) {
        CommandLineError("--log= needs the file to append the log to");
        *exit_code = 2;
        return false;
      }
      continue;  // opened above
    }
    if (arg.starts_with("--name=")) {
      const std::string which = arg.substr(7);
      if (which != "real" && which != "alias") {
        CommandLineError(arg + ": the name is real (the drop file's real name) or alias");
        *exit_code = 2;
        return false;
      }
      config.Name = which == "alias" ? NameChoice::kAlias : NameChoice::kReal;
      continue;
    }
    if (arg.starts_with("--seed=")) {
      if (!ParseSeed(arg.substr(7), &config.Seed)) {
        CommandLineError(arg + ": the seed must be a whole number from 0 to 18446744073709551615");
        *exit_code = 2;
        return false;
      }
      config.SeedGiven = true;
      continue;
    }
    if (arg.starts_with("--") && arg.size() > 2) {
      CommandLineError("unknown option " + arg + " (see vellora --help)");
      *exit_code = 2;
      return false;
    }
    config.Args.push_back(arg);
  }
  return true;
}
