// What the door knows of the caller: filled by a drop-file reader or a local logon at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "door/charset.h"

struct CallerData {
  std::string CallerName;
  std::string CallerAlias;
  std::string CallerCity;
  std::string CallerPhone;
  bool AnsiEnabled = true;
  int16_t SecurityLevel = 0;
  int32_t CallerBaud = 0;  // 0: a local caller, nothing goes to or comes from the line
  int16_t TimeAllowed = 60;
  int16_t NodeNumber = 1;
  bool ErrorCorrecting = false;
  int16_t ComPort = 0;  // 1-4, 0 = none
  // DOOR32.SYS only: how the board reached the caller (0 local, 1 serial, 2 telnet; -1 another
  // drop file) and the descriptor it handed over for that line.
  int32_t CommType = -1;
  int32_t CommHandle = -1;
  // What the caller's terminal is sent and types: chosen at start-up (--charset, or its answer).
  CallerCharset Charset = CallerCharset::kCp437;
};

// Which of the drop file's names keys the caller's record (--name=): the real name, free text
// that two users may share, or the alias, which boards keep unique. Only DOOR.SYS and DOOR32.SYS
// give both; the other formats keep their one name.
enum class NameChoice { kReal, kAlias };

// The rate shown for a remote caller whose board states none (a socket handed over, or a line
// given with --line for a drop file that says the caller is local).
constexpr int32_t kUnstatedLineRate = 38400;
