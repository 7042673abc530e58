#include "door/config_file.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/door.h"
#include "door/dropfiles.h"
#include "door/local_logon.h"
#include "door/output.h"
#include "door/startup_error.h"
#include "door/sysop_log.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace {

const char kSquare[] = "\xFE ";  // "■ " in code page 437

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

bool ParseConfigText(std::string_view data, ConfigLines* lines) {
  ConfigReader reader{data};
  lines->BbsType = reader.TextLine();
  lines->DropPath = reader.TextLine();
  lines->BbsName = reader.TextLine();
  lines->SysopName = reader.TextLine();
  return reader.Number(&lines->LockedRate);
}

void ReadDoorConfig(Door& door) {
  const auto& args = door.config.Args;
  if (args.empty())
    DoorStartupError(door, std::string(kSquare) + "ERROR: Config file name not specified on command line!\r\n" +
                               kSquare + "See vellora --help for the command line.");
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
    DoorLocalLogon(door);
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
