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
#include "door/dropfiles.h"
#include "door/ending.h"
#include "door/input.h"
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

CallerData gCaller;
DoorConfig gConfig;

namespace {

std::string gLastReport;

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

void TwoBells() { LocalConsoleWrite("\a\a"); }

// A log that could not be opened is told once, as a sysop line, where the sysop will see it: after
// the screen is set up, or before a start-up error that comes first.
bool gLogProblemTold = false;

void TellLogProblem() {
  if (gConfig.LogError == 0 || gLogProblemTold) return;
  gLogProblemTold = true;
  LocalConsoleWriteLn(std::string(kSquare) + "The log '" + gConfig.LogPath + "' cannot be opened (" +
                      std::strerror(gConfig.LogError) + "): playing on without it");
}

// An error in the command line, on standard error and in the log.
void CommandLineError(const std::string& text) {
  std::fprintf(stderr, "vellora: %s\n", text.c_str());
  SysopLogAppendUtf8(text);
}

// Reads the sysop's name for a local logon from the local keyboard, echoing on the local screen.
std::string ReadLocalName() {
  std::string name;
  for (;;) {
    DoorPresent();
    while (!Plat().KeyWaiting()) {
      if (PendingSignal() != 0) EndProgram(0);
      Plat().WaitForInput(60000, nullptr);
      if (PendingSignal() != 0) EndProgram(0);
    }
    const uint8_t key = Plat().ReadKey();
    if (key == 0) {
      Plat().ReadKey();  // extended keys mean nothing here
    } else if (key == 13) {
      LocalConsoleWrite("\r\n");
      return name;
    } else if (key == 8 || key == 127) {
      if (!name.empty()) {
        name.pop_back();
        LocalConsoleWrite("\b \b");
      }
    } else if (key == 27) {
      // ESC clears what was typed.
      while (!name.empty()) {
        name.pop_back();
        LocalConsoleWrite("\b \b");
      }
    } else if (key >= 32 && name.size() < 255) {
      name += static_cast<char>(key);
      LocalConsoleWrite(std::string(1, static_cast<char>(key)));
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
void ReadDropFile(DropFileKind kind) {
  DropFileOptions options;
  options.line_given = gConfig.LineGiven;
  options.name = gConfig.Name;
  DropFileResult r = LoadDropFile(kind, gConfig.DropPath, &gCaller, options);
  if (!r.ok) DoorStartupError(r.message);
  SysopLogSetNode(gCaller.NodeNumber);
  // The board hands over the caller's line as an open descriptor; a --line given by the sysop
  // replaces it (and its comm type) entirely.
  if (kind != DropFileKind::kDoor32Sys || gCaller.CommType == 0 || gConfig.LineGiven) return;
  gConfig.Line = LineSpec{};
  gConfig.Line.kind = LineKind::kFd;
  gConfig.Line.fd = static_cast<int>(gCaller.CommHandle);
  gConfig.Line.telnet = gCaller.CommType == 2;
  gConfig.LineFromDropFile = true;
}

}  // namespace

void DoorStartupError(const std::string& message) {
  TellLogProblem();
  TwoBells();
  LocalConsoleWriteLn(message);
  EndProgram(0);
}

bool ParseCommandLine(int argc, char** argv, int* exit_code) {
  gConfig.Args.clear();
  // The log first, so that whatever goes wrong after it, the command line included, is in it.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--log=")) gConfig.LogPath = argv[i] + 6;
  if (!gConfig.LogPath.empty()) gConfig.LogError = SysopLogOpen(gConfig.LogPath);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (AnswerHelpOrVersion(arg, {"vellora", kVelloraVersion, kUsage})) {
      *exit_code = 0;
      return false;
    }
    if (arg.rfind("--line=", 0) == 0) {
      std::string error;
      if (!ParseLineSpec(arg.substr(7), &gConfig.Line, &error)) {
        CommandLineError(arg + ": " + error);
        *exit_code = 2;
        return false;
      }
      gConfig.LineGiven = true;
      continue;
    }
    if (arg.rfind("--charset=", 0) == 0) {
      if (!ParseCallerCharset(arg.substr(10), &gConfig.Charset)) {
        std::fprintf(stderr, "vellora: %s: the character set is cp437, utf8 or auto\n", arg.c_str());
        *exit_code = 2;
        return false;
      }
      continue;
    }
    if (arg == "--telnet") {
      gConfig.Telnet = true;
      continue;
    }
    if (arg == "--settings") {
      gConfig.SettingsMode = true;
      continue;
    }
    if (arg.rfind("--drop=", 0) == 0) {
      if (arg.size() == 7) {
        CommandLineError("--drop= needs the directory that holds the drop file");
        *exit_code = 2;
        return false;
      }
      gConfig.DropOverride = arg.substr(7);
      gConfig.DropGiven = true;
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
      gConfig.Name = which == "alias" ? NameChoice::kAlias : NameChoice::kReal;
      continue;
    }
    if (arg.rfind("--seed=", 0) == 0) {
      if (!ParseSeed(arg.substr(7), &gConfig.Seed)) {
        CommandLineError(arg + ": the seed must be a whole number from 0 to 18446744073709551615");
        *exit_code = 2;
        return false;
      }
      gConfig.SeedGiven = true;
      continue;
    }
    if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
      CommandLineError("unknown option " + arg + " (see vellora --help)");
      *exit_code = 2;
      return false;
    }
    gConfig.Args.push_back(arg);
  }
  return true;
}

void ReadDoorConfig() {
  const auto& args = gConfig.Args;
  if (args.empty()) DoorStartupError(std::string(kSquare) + "ERROR: Config file name not specified on command line!");
  gConfig.ConfigLoaded = true;
  // Plain descriptor reads: a file stream would bring the whole locale machinery into the door.
  FileHandle in;
  if (OpenFile(args[0], OpenMode::kRead, &in) != 0) {
    gConfig.ConfigLoaded = false;
    DoorStartupError(std::string(kSquare) + "ERROR: Unable to open file '" + args[0] + "'!");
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
    gConfig.ConfigLoaded = false;
    DoorStartupError(std::string(kSquare) + "Error in configuration file '" + args[0] + "'!");
  }
  const std::string type = lines.BbsType;
  gConfig.BbsType = lines.BbsType;
  gConfig.DropPath = gConfig.DropGiven ? gConfig.DropOverride : lines.DropPath;
  gConfig.BbsName = lines.BbsName;
  gConfig.SysopName = lines.SysopName;
  gConfig.LockedRate = lines.LockedRate;

  if (args.size() >= 2 && UpperCase(args[1]) == "/L") {
    LocalConsoleWriteLn(std::string(kSquare) + "Local Logon");
    if (!Plat().HasKeyboard())
      DoorStartupError(std::string(kSquare) + "ERROR: A local logon needs the local keyboard!");
    do {
      LocalConsoleWrite(std::string(kSquare) + "Please enter your name: ");
      gCaller.CallerName = ReadLocalName();
    } while (gCaller.CallerName.empty());
    return;
  }

  // On Linux a final "/" is the separator as much as "\\" is.
  if (gConfig.DropPath.empty() || (gConfig.DropPath.back() != '\\' && gConfig.DropPath.back() != '/'))
    gConfig.DropPath += '\\';

  const std::string upper = UpperCase(type);
  const BbsType* bbs = nullptr;
  for (const BbsType& t : kBbsTypes)
    if (upper == t.name) bbs = &t;
  if (bbs == nullptr) {
    gConfig.ConfigLoaded = false;
    DoorStartupError(std::string(kSquare) + "Error in configuration--invalid BBS type '" + upper + "'!");
  }
  ReadDropFile(bbs->kind);

  if (gConfig.LockedRate != 0)
    LocalConsoleWriteLn(std::string(kSquare) + "Serial port locked at: " + std::to_string(gConfig.LockedRate));
}

void DoorStart() {
  SerialSetWaitHook(ServeSysopWhileSending);  // the sysop's status keys while a screen goes out
  gConfig.ConfigLoaded = false;
  ReadDoorConfig();
  if (gConfig.Args.size() >= 2) {
    // Text that is not a number (such as "/L") counts as 0.
    const std::string& arg = gConfig.Args[1];
    int32_t irq = 0;
    if (!TryParseDoorNumber(arg, &irq)) irq = 0;
    if (irq < 0 || irq > 15) DoorStartupError(std::string(kSquare) + "ERROR: Invalid Nonstandard IRQ!");
    gConfig.NonstandardIrq = static_cast<int16_t>(irq);
  }
  // A line named on the command line is the caller's, even when the drop file calls the caller
  // local (DOOR.SYS COM0:): otherwise nothing would reach them. A local logon stays local.
  const bool local_logon = gConfig.Args.size() >= 2 && UpperCase(gConfig.Args[1]) == "/L";
  if (gConfig.LineGiven && !local_logon && !CallerIsRemote())
    gCaller.CallerBaud = gConfig.LockedRate != 0 ? gConfig.LockedRate : kUnstatedLineRate;
  if (gConfig.Telnet) gConfig.Line.telnet = true;
  SerialOpen(gCaller.ComPort);
  DoorResetCallerScreen();  // the board left the caller's screen as it was
  // A line that was asked for but cannot be opened is a start-up error with its reason, not a
  // lost carrier at the first key.
  if (CallerIsRemote() && !SerialIsOpen() && !SerialOpenError().empty())
    DoorStartupError(std::string(kSquare) + "ERROR: " + (gConfig.LineFromDropFile ? "DOOR32.SYS comm handle: " : "") +
                     SerialOpenError());
  SerialSetParams(gConfig.LockedRate != 0 ? gConfig.LockedRate : gCaller.CallerBaud, 8, 0, 1);
  // Asked before the clock starts: the caller's time is not spent waiting for their terminal.
  gCaller.Charset = DoorChooseCallerCharset(gConfig.Charset, gCaller.AnsiEnabled);
  DoorStartClock();
  Screen& screen = LocalScreen();
  screen.SetAttr(7);
  screen.SetWindow(1, 1, 80, 25);
  screen.ClearWindow();
  screen.SetWindow(1, 1, 80, 23);
  DoorStatusLine(true);
  TellLogProblem();
}

void DoorExitHandler() {
  // The goodbye and its pause take about two seconds, and no more when the caller's line takes
  // nothing: an ending is never held by a caller who stopped reading.
  constexpr int64_t kGoodbyeMs = 2000;
  const int64_t goodbye_end = HavePlatform() ? Plat().MonotonicMs() + kGoodbyeMs : -1;
  SerialSetSendDeadline(goodbye_end);
  try {
    ClearPendingSignal();
    if (!CallerIsRemote() || CarrierDetected()) {
      DoorSetColor(10, 0);
      DoorWrite("Thanks for playing Vellora!");
      if (gConfig.ConfigLoaded) {
        DoorSetColor(9, 0);
        DoorWrite("  Returning you to ");
        DoorSetColor(12, 8);
        DoorWrite(gConfig.BbsName.empty() ? std::string("the board") : gConfig.BbsName);
        DoorSetColor(10, 0);
        DoorWrite(" ...");
      }
      DoorWriteLn("");
      DoorSetColor(14, 0);
      DoorWriteLn(std::string("Vellora v") + kVelloraVersion + " - the slot machine door");
      DoorSetColor(7, 0);
      DoorPresent();
      DoorDelay(goodbye_end < 0 ? kGoodbyeMs
                                : static_cast<int>(std::max<int64_t>(0, goodbye_end - Plat().MonotonicMs())));
    }
  } catch (const ProgramEnd&) {
    // A signal during the closing pause: finish putting things back.
  }
  DoorSetColor(7, 0);
  SerialFlush();
  SerialClose();
  Screen& screen = LocalScreen();
  screen.SetAttr(7);
  screen.SetWindow(1, 24, 80, 25);
  screen.ClearWindow();
  if (HavePlatform()) Plat().Present(screen);
}

void ResetDoorRuntime() {
  SysopLogClose();
  gLogProblemTold = false;
  gCaller = CallerData{};
  gConfig = DoorConfig{};
  LocalScreen() = Screen{};
  LocalInterpreter() = AnsiInterpreter{};
  StatusHelpPage = false;
  InChat = false;
  SerialSetWaitHook(ServeSysopWhileSending);
  SerialReset();
  DoorForgetCallerSequence();
  DoorResetCallerScreen();
  ClearPendingSignal();
  DoorStartClock();
}

const std::string& LastRunTimeReport() { return gLastReport; }

// Where every ending lands: what follows the catches runs however the body ended.
int RunDoorProgram(const std::function<void()>& body) {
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
    LocalConsoleWriteLn("");
    LocalConsoleWriteLn(report);
  }
  DoorExitHandler();
  SysopLogFlush();
  gLastReport = report;
  return code;
}
