#include "door/ending.h"

#include <csignal>
#include <exception>

#include "door/output.h"
#include "door/startup.h"
#include "platform/signal_wake.h"

namespace {
volatile std::sig_atomic_t gPendingSignal = 0;
std::string gLastReport;

void OnSignal(int sig) {
  gPendingSignal = sig;
  SignalWakeNotify();  // wakes whatever wait the door is in, even one it was just entering
}
}  // namespace

void EndProgram(int code) { throw ProgramEnd{code}; }

void FailRunTime(const std::string& report, int code) { throw RunTimeError{report, code}; }

void InstallSignalHandlers() {
  SignalWakeInit();
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking wait returns so the door can end in order
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // A write to a vanished caller shows up as EPIPE on the line, which drops the carrier.
  signal(SIGPIPE, SIG_IGN);
}

const std::string& LastRunTimeReport() { return gLastReport; }

int PendingSignal() { return gPendingSignal; }
void ClearPendingSignal() {
  gPendingSignal = 0;
  SignalWakeClear();
}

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
  gLastReport = report;
  return code;
}
