// Every ending of the door unwinds to main as one of these; main runs the exit handler once.
#pragma once

#include <functional>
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

// Runs body, catches every ending, runs DoorExitHandler exactly once, returns the exit code.
// A run-time error's report is shown on the local screen and kept for main to print on standard
// error once the sysop's terminal is back.
int RunDoorProgram(const std::function<void()>& body);
const std::string& LastRunTimeReport();

// Set by the signal handlers; polled at every wait so a signal ends the door in order.
void InstallSignalHandlers();
int PendingSignal();
void ClearPendingSignal();
