// The door's configuration: the command line and the five-line configuration file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/caller_data.h"
#include "door/charset.h"
#include "platform/platform.h"

struct DoorConfig {
  std::vector<std::string> Args;  // classic arguments, long options taken out; Args[0] = config file
  LineSpec Line;                  // from --line=..., kDefault when not given
  bool LineGiven = false;         // --line=... on the command line
  bool LineFromDropFile = false;  // DOOR32.SYS handed over its descriptor as the line
  bool Telnet = false;            // --telnet: the socket line speaks telnet
  CallerCharset Charset = CallerCharset::kAuto;  // --charset=cp437|utf8|auto
  bool DropGiven = false;         // --drop=DIR replaces configuration line 2
  std::string DropOverride;
  bool SettingsMode = false;      // --settings: show or change the sysop settings in Stats.Dat
  bool SeedGiven = false;         // --seed=N: a reproducible run
  uint64_t Seed = 0;
  std::string LogPath;            // --log=FILE: the sysop's log, empty when not given
  int LogError = 0;               // why the log could not be opened (an errno value), 0 when it was
  NameChoice Name = NameChoice::kReal;  // --name=real|alias
  std::string BbsType;            // line 1 as read
  std::string DropPath;           // line 2; ends with a separator after start-up
  std::string BbsName;
  std::string SysopName;
  int32_t LockedRate = 0;
  int16_t NonstandardIrq = 0;
  bool ConfigLoaded = false;
};

// The five lines of a configuration file as read; false when line 5 is not a number.
struct ConfigLines {
  std::string BbsType, DropPath, BbsName, SysopName;
  int32_t LockedRate = 0;
};
bool ParseConfigText(std::string_view data, ConfigLines* lines);
