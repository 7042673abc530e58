#include "door/ending.h"

#include <csignal>

#include "platform/signal_wake.h"

namespace {
// Process-wide by nature: a signal handler can reach nothing else.
volatile std::sig_atomic_t gPendingSignal = 0;

void OnSignal(int sig) {
  gPendingSignal = sig;
  SignalWakeNotify();  // wakes whatever wait the door is in, even one it was just entering
}
}  // namespace

void EndProgram(int code, EndKind kind) { throw ProgramEnd{code, kind}; }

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

int PendingSignal() { return gPendingSignal; }
void ClearPendingSignal() {
  gPendingSignal = 0;
  SignalWakeClear();
}
