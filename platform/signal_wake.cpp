#include "platform/signal_wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

int gPipe[2] = {-1, -1};
volatile std::sig_atomic_t gPending = 0;

}  // namespace

void SignalWakeInit() {
  if (gPipe[0] >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // waits then fall back to their timeouts
  gPipe[0] = fds[0];
  gPipe[1] = fds[1];
}

void SignalWakeNotify() {
  const int saved = errno;
  gPending = 1;
  if (gPipe[1] >= 0) {
    const char b = 1;
    // A full pipe already wakes every wait; the byte is not needed then.
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &b, 1);
  }
  errno = saved;
}

int SignalWakeFd() { return gPipe[0]; }

bool SignalWakePending() { return gPending != 0; }

void SignalWakeClear() {
  gPending = 0;
  if (gPipe[0] < 0) return;
  char buf[64];
  while (::read(gPipe[0], buf, sizeof buf) > 0) {
  }
}
