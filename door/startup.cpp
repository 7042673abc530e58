#include "door/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "door/caller_data.h"
#include "door/charset_choice.h"
#include "door/chat.h"
#include "door/config.h"
#include "door/door.h"
#include "door/dropfiles.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/wait.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "door/sysop_log.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/platform.h"
#include "platform/program_info.h"
#include "platform/text.h"

const char* const kVelloraVersion = "1.4";

namespace {

const char kSquare[] = "\xFE ";  // "■ " in code page 437

constexpr const char* kUsage =
    "Usage: vellora CONFIG [/L | IRQ] [--line=LINE] [--telnet] [--charset=SET]\n"
    "               [--drop=DIR] [--log=FILE] [--name=real|alias] [--seed=N]\n"
    "       vellora --settings [seclevel=N] [betlimit=N] [bells=on|off] [random=on|off]\n"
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
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

bool ParseSeed(const std::string& text, uint64_t* seed) {
  NumberSyntax decimal;
  decimal.max = UINT64_MAX;
  NumberValue v;
  if (!ParseNumber(text, decimal, &v)) return false;
  *seed = v.magnitude;
  return true;
}

// Text lines of the configuration file end in CR LF or LF; at most 255 bytes are kept.
struct ConfigReader {
  std::string_view data;
  size_t pos = 0;

  std::string TextLine() {
    std::string line;
    while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r') {
      if (line.size() < 255) line += data[pos];
      ++pos;
    }
    if (pos < data.size() && data[pos] == '\r') ++pos;
    if (pos < data.size() && data[pos] == '\n') ++pos;
    return line;
  }

  // A number: blanks and line ends before it are passed over; no token reads as 0.
  bool Number(int32_t* value) {
    while (pos < data.size() && static_cast<uint8_t>(data[pos]) <= 32 && data[pos] != 26) ++pos;
    std::string token;
    while (pos < data.size() && static_cast<uint8_t>(data[pos]) > 32) token += data[pos++];
    if (token.empty()) {
      *value = 0;
      return true;
    }
    return TryParseDoorNumber(token, value);
  }
};

}  // namespace

bool ParseConfigText(std::string_view data, ConfigLines* lines) {
  ConfigReader reader{data};
  lines->BbsType = reader.TextLine();
  lines->DropPath = reader.TextLine();
  lines->BbsName = reader.TextLine();
  lines->SysopName = reader.TextLine();
  return reader.Number(&lines->LockedRate);
}

namespace {

void TwoBells(Door& door) { LocalConsoleWrite(door, "\a\a"); }

// A log that could not be opened is told once, as a sysop line, where the sysop will see it: after
// the screen is set up, or before a start-up error that comes first.

void TellLogProblem(Door& door) {
  if (door.config.LogError == 0 || door.log_problem_told) return;
  door.log_problem_told = true;
  LocalConsoleWriteLn(door, std::string(kSquare) + "The log '" + door.config.LogPath + "' cannot be opened (" +
                                std::strerror(door.config.LogError) + "): playing on without it");
}

// An error in the command line, on standard error and in the log.
void CommandLineError(const std::string& text) {
  std::fprintf(stderr, "vellora: %s\n", text.c_str());
  SysopLogAppendUtf8(text);
}

// Reads the sysop's name for a local logon from the local keyboard, echoing on the local screen.
std::string ReadLocalName(Door& door) {
  std::string name;
  for (;;) {
    DoorPresent(door);
    while (!Plat().KeyWaiting()) {
      if (PendingSignal() != 0) EndProgram(0);
      Plat().WaitForInput(60000, nullptr);
      if (PendingSignal() != 0) EndProgram(0);
    }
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

struct BbsType {
  const char* name;
  DropFileKind kind;
};

constexpr BbsType kBbsTypes[] = {
    {"GAP", DropFileKind::kDoorSys},       {"PCB", DropFileKind::kPcboardSys},   {"SF", DropFileKind::kSfdoors},
    {"RBBS", DropFileKind::kDorinfo},      {"WC", DropFileKind::kCallinfo},      {"TRIBBS", DropFileKind::kTribbsSys},
    {"WWIV", DropFileKind::kChainTxt},     {"DOOR32", DropFileKind::kDoor32Sys},
};

// Loads the drop file into the caller data, or tells the sysop what is wrong and ends the door.
void ReadDropFile(Door& door, DropFileKind kind) {
  DropFileOptions options;
  options.line_given = door.config.LineGiven;
  options.name = door.config.Name;
  DropFileResult r = LoadDropFile(kind, door.config.DropPath, &door.caller, options);
  if (!r.ok) DoorStartupError(door, r.message);
  SysopLogSetNode(door.caller.NodeNumber);
  // The board hands over the caller's line as an open descriptor; a --line given by the sysop
  // replaces it (and its comm type) entirely.
  if (kind != DropFileKind::kDoor32Sys || door.caller.CommType == 0 || door.config.LineGiven) return;
  door.config.Line = LineSpec{};
  door.config.Line.kind = LineKind::kFd;
  door.config.Line.fd = static_cast<int>(door.caller.CommHandle);
  door.config.Line.telnet = door.caller.CommType == 2;
  door.config.LineFromDropFile = true;
}

}  // namespace

void DoorStartupError(Door& door, const std::string& message) {
  TellLogProblem(door);
  TwoBells(door);
  LocalConsoleWriteLn(door, message);
  EndProgram(0);
}

bool ParseCommandLine(int argc, char** argv, DoorConfig& config, int* exit_code) {
  config.Args.clear();
  // The log first, so that whatever goes wrong after it, the command line included, is in it.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--log=")) config.LogPath = argv[i] + 6;
  if (!config.LogPath.empty()) config.LogError = SysopLogOpen(config.LogPath);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (AnswerHelpOrVersion(arg, {"vellora", kVelloraVersion, kUsage})) {
      *exit_code = 0;
      return false;
    }
    if (arg.rfind("--line=", 0) == 0) {
      std::string error;
      if (!ParseLineSpec(arg.substr(7), &config.Line, &error)) {
        CommandLineError(arg + ": " + error);
        *exit_code = 2;
        return false;
      }
      config.LineGiven = true;
      continue;
    }
    if (arg.rfind("--charset=", 0) == 0) {
      if (!ParseCallerCharset(arg.substr(10), &config.Charset)) {
        std::fprintf(stderr, "vellora: %s: the character set is cp437, utf8 or auto\n", arg.c_str());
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
    if (arg.rfind("--drop=", 0) == 0) {
      if (arg.size() == 7) {
        CommandLineError("--drop= needs the directory that holds the drop file");
        *exit_code = 2;
        return false;
      }
      config.DropOverride = arg.substr(7);
      config.DropGiven = true;
      continue;
    }
    if (arg.rfind("--log=", 0) == 0) {
      if (arg.size() == 6) {
        CommandLineError("--log= needs the file to append the log to");
        *exit_code = 2;
        return false;
      }
      continue;  // opened above
    }
    if (arg.rfind("--name=", 0) == 0) {
      const std::string which = arg.substr(7);
      if (which != "real" && which != "alias") {
        CommandLineError(arg + ": the name is real (the drop file's real name) or alias");
        *exit_code = 2;
        return false;
      }
      config.Name = which == "alias" ? NameChoice::kAlias : NameChoice::kReal;
      continue;
    }
    if (arg.rfind("--seed=", 0) == 0) {
      if (!ParseSeed(arg.substr(7), &config.Seed)) {
        CommandLineError(arg + ": the seed must be a whole number from 0 to 18446744073709551615");
        *exit_code = 2;
        return false;
      }
      config.SeedGiven = true;
      continue;
    }
    if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
      CommandLineError("unknown option " + arg + " (see vellora --help)");
      *exit_code = 2;
      return false;
    }
    config.Args.push_back(arg);
  }
  return true;
}

void ReadDoorConfig(Door& door) {
  const auto& args = door.config.Args;
  if (args.empty())
    DoorStartupError(door, std::string(kSquare) + "ERROR: Config file name not specified on command line!");
  door.config.ConfigLoaded = true;
  // Plain descriptor reads: a file stream would bring the whole locale machinery into the door.
  FileHandle in;
  if (OpenFile(args[0], OpenMode::kRead, &in) != 0) {
    door.config.ConfigLoaded = false;
    DoorStartupError(door, std::string(kSquare) + "ERROR: Unable to open file '" + args[0] + "'!");
  }
  std::string data;
  bool read_failed = false;
  for (char chunk[4096];;) {
    size_t got = 0;
    if (ReadAt(in, static_cast<int64_t>(data.size()), chunk, sizeof chunk, &got) != 0) {
      read_failed = true;
      break;
    }
    data.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  ConfigLines lines;
  const bool parsed = !read_failed && ParseConfigText(data, &lines);
  if (!parsed) {
    door.config.ConfigLoaded = false;
    DoorStartupError(door, std::string(kSquare) + "Error in configuration file '" + args[0] + "'!");
  }
  const std::string type = lines.BbsType;
  door.config.BbsType = lines.BbsType;
  door.config.DropPath = door.config.DropGiven ? door.config.DropOverride : lines.DropPath;
  door.config.BbsName = lines.BbsName;
  door.config.SysopName = lines.SysopName;
  door.config.LockedRate = lines.LockedRate;

  if (args.size() >= 2 && UpperCase(args[1]) == "/L") {
    LocalConsoleWriteLn(door, std::string(kSquare) + "Local Logon");
    if (!Plat().HasKeyboard())
      DoorStartupError(door, std::string(kSquare) + "ERROR: A local logon needs the local keyboard!");
    do {
      LocalConsoleWrite(door, std::string(kSquare) + "Please enter your name: ");
      door.caller.CallerName = ReadLocalName(door);
    } while (door.caller.CallerName.empty());
    return;
  }

  // On Linux a final "/" is the separator as much as "\\" is.
  if (door.config.DropPath.empty() || (door.config.DropPath.back() != '\\' && door.config.DropPath.back() != '/'))
    door.config.DropPath += '\\';

  const std::string upper = UpperCase(type);
  const BbsType* bbs = nullptr;
  for (const BbsType& t : kBbsTypes)
    if (upper == t.name) bbs = &t;
  if (bbs == nullptr) {
    door.config.ConfigLoaded = false;
    DoorStartupError(door, std::string(kSquare) + "Error in configuration--invalid BBS type '" + upper + "'!");
  }
  ReadDropFile(door, bbs->kind);

  if (door.config.LockedRate != 0)
    LocalConsoleWriteLn(door,
                        std::string(kSquare) + "Serial port locked at: " + std::to_string(door.config.LockedRate));
}

void DoorStart(Door& door) {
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
  TellLogProblem(door);
}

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
  DoorCloseLine(door);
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
