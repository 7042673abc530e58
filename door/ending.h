// Every ending of the door unwinds to main as one of these; main runs the exit handler once.
#pragma once

#include <string>

// An orderly end: configuration errors, idle, time, carrier, F9, a signal.
struct ProgramEnd {
  int code = 0;
};

// A fatal failure (a data file that cannot be read or written): the report names the operation,
// the file and the system's reason.
struct RunTimeError {
  std::string report;
  int code = 1;
};

[[noreturn]] void EndProgram(int code = 0);
[[noreturn]] void FailRunTime(const std::string& report, int code = 1);

// Set by the signal handlers; polled at every wait so a signal ends the door in order.
void InstallSignalHandlers();
int PendingSignal();
void ClearPendingSignal();
