// What the door knows of the caller: filled by a drop-file reader or a local logon at start-up.
#pragma once

#include <cstdint>
#include <string>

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
};

extern CallerData gCaller;

inline bool CallerIsRemote() { return gCaller.CallerBaud != 0; }
