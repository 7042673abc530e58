// One caller's door: its configuration, what it knows of the caller, the line to them, the
// sysop's screen, the model of the caller's screen, the clock and the key watch. main makes one
// and hands it to every function that writes, waits or reads a key, as a terminal server hands
// its client object around; a test makes a fresh one for each case.
//
// What belongs to the process and not to a visit stays process-wide, each in its own file: the
// platform (Plat()), the pending signal and its wake-up pipe, the sysop's log and the data
// directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/caller_data.h"
#include "door/caller_model.h"
#include "door/config.h"
#include "door/minute_keeper.h"
#include "door/serial_driver.h"
#include "platform/ansi_interpreter.h"
#include "platform/screen.h"

// An unfinished escape sequence at the front of the caller's input: since when it has stood
// unchanged, and how long it was then; and the ring place of an ESC already taken as the ESC key
// (it stays a key until it is read, even if a [ comes after it meanwhile).
struct CallerSequence {
  int64_t unfinished_since = -1;
  size_t unfinished_length = 0;
  int lone_esc_at = -1;
};

struct Door {
  DoorConfig config;
  CallerData caller;
  Screen local;                 // the sysop's screen as the door draws it
  AnsiInterpreter interpreter;  // reads what the door writes onto `local`
  std::string stderr_line;      // a sysop line being gathered for standard error
  SerialDriver serial;
  CallerModel model;
  CallerReports reports;
  int64_t clock_start_ms = 0;  // the platform's monotonic time when the door's clock started
  MinuteKeeper* minute_keeper = nullptr;  // the game, once play starts (door/clock.h)
  CallerSequence keys;
  bool in_chat = false;
  bool status_help_page = false;  // the status rows show the sysop's keys
  bool log_problem_told = false;  // the sysop has been told the log cannot be opened
  std::string last_report;        // the run-time report of the ending, for main to print
};

inline bool CallerIsRemote(const Door& door) { return door.caller.CallerBaud != 0; }
