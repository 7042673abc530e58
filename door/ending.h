// Every ending of the door unwinds to main as one of these; main runs the exit handler once.
//
// Any wait (a key, a pause, a flush on a slow line, the chat) may throw, so code after a wait is
// never sure to run. What must run on the way out is therefore never written after a wait: it is
// a guard's destructor (file locks, door.in_chat, the serial hook's own flag) or a catch that does its
// work and rethrows (RunGame stores the caller's record with the minutes used), or it sits in
// RunDoorProgram after its catch (the exit handler, the log) and in main (the sysop's terminal).
// Locks are taken only in records/, which sits below door/ and so can reach no wait.
#pragma once

#include <string>

// How a door ended, for the sysop's log; kOther where the place that ends says nothing more.
enum class EndKind { kOther, kQuit, kTime, kIdle, kHangUp, kF9 };

// An orderly end: configuration errors, idle, time, carrier, F9, a signal.
struct ProgramEnd {
  int code = 0;
  EndKind kind = EndKind::kOther;
};

// A fatal failure (a data file that cannot be read or written): the report names the operation,
// the file and the system's reason.
struct RunTimeError {
  std::string report;
  int code = 1;
};

[[noreturn]] void EndProgram(int code = 0, EndKind kind = EndKind::kOther);
[[noreturn]] void FailRunTime(const std::string& report, int code = 1);

// Set by the signal handlers; polled at every wait so a signal ends the door in order.
void InstallSignalHandlers();
int PendingSignal();
void ClearPendingSignal();
