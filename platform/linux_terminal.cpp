#include "platform/linux_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <ctime>

SysopTerminal::SysopTerminal(FileHandle fd) : fd_(std::move(fd)) {
  have_saved_ = fd_.IsOpen() && tcgetattr(fd_.Fd(), &saved_) == 0;
  if (fd_.IsOpen()) SetBlocking(false);
}

SysopTerminal::~SysopTerminal() {
  LeaveRaw();
  if (fd_.IsOpen()) SetBlocking(true);  // the description may be shared (a descriptor handed to us)
}


bool SysopTerminal::WaitForForeground(bool* waited) {
  *waited = false;
  const pid_t ours = getpgrp();
  pid_t owner = tcgetpgrp(fd_.Fd());
  // Not our controlling terminal (a tty handed to us): job control does not apply.
  if (owner < 0 || owner == ours) return true;
  *waited = true;
  // A shell's foreground job has the terminal. tcdrain() from a background group has the kernel
  // stop us with SIGTTOU, as any program that wants the terminal is stopped, until `fg`
  // continues us (a `bg` only stops us again). It fails for an orphaned group, which nobody can
  // bring to the foreground, and returns at once when SIGTTOU is blocked or ignored.
  while (tcdrain(fd_.Fd()) != 0) {
    if (errno != EINTR) return false;
  }
  owner = tcgetpgrp(fd_.Fd());
  return owner < 0 || owner == ours;
}

bool SysopTerminal::EnterRaw() {
  if (!have_saved_) return true;
  if (raw_) return true;
  bool waited = false;
  if (!WaitForForeground(&waited)) return false;
  // What we read while another job had the terminal may have been that job's modes.
  if (waited && tcgetattr(fd_.Fd(), &saved_) != 0) return true;
  termios t = saved_;
  // Every key reaches the door: Ctrl+C, Ctrl+S and Ctrl+Z are keys here, not signals or flow
  // control, and Enter stays CR as on the PC. Output keeps its newline translation so that a
  // message written to stderr still starts at the left margin.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  // SIGTTOU is left unblocked: should a shell take the terminal back in between, we are stopped
  // rather than allowed to change its modes.
  while (tcsetattr(fd_.Fd(), TCSANOW, &t) != 0) {
    if (errno != EINTR) return true;
  }
  raw_ = true;
  return true;
}

void SysopTerminal::LeaveRaw() {
  if (!have_saved_ || !raw_) return;
  // Putting back what we changed is allowed even from the background (SIGTTOU blocked): a door
  // ended while a shell has the terminal must not leave it raw.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  while (tcsetattr(fd_.Fd(), TCSADRAIN, &saved_) != 0 && errno == EINTR) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  raw_ = false;
}

void SysopTerminal::Size(int* cols, int* rows) const {
  winsize ws{};
  if (fd_.IsOpen() && ioctl(fd_.Fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    *cols = ws.ws_col;
    *rows = ws.ws_row;
  } else {
    *cols = 80;
    *rows = 25;
  }
}

long SysopTerminal::WriteSome(const char* data, size_t n) {
  for (;;) {
    const ssize_t w = ::write(fd_.Fd(), data, n);
    if (w >= 0) return static_cast<long>(w);
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : -1;
  }
}

void SysopTerminal::SetBlocking(bool blocking) {
  const int fl = fcntl(fd_.Fd(), F_GETFL);
  if (fl < 0) return;
  fcntl(fd_.Fd(), F_SETFL, blocking ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK));
}

namespace {

std::atomic<bool> gResized{false};
int gResizePipe[2] = {-1, -1};

extern "C" void OnResize(int) {
  const int saved_errno = errno;
  gResized.store(true, std::memory_order_relaxed);
  if (gResizePipe[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] const ssize_t w = ::write(gResizePipe[1], &b, 1);
  }
  errno = saved_errno;
}

struct sigaction gPreviousWinch {};
bool gWinchInstalled = false;

}  // namespace

ResizeWatch::ResizeWatch() {
  if (gWinchInstalled) return;
  if (pipe2(gResizePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gResizePipe[0] = gResizePipe[1] = -1;
    return;
  }
  struct sigaction sa {};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // plain reads and writes carry on; poll and sleeps still wake
  sigaction(SIGWINCH, &sa, &gPreviousWinch);
  gWinchInstalled = true;
  owner_ = true;
}

ResizeWatch::~ResizeWatch() {
  if (!owner_) return;
  sigaction(SIGWINCH, &gPreviousWinch, nullptr);
  gWinchInstalled = false;
  ::close(gResizePipe[0]);
  ::close(gResizePipe[1]);
  gResizePipe[0] = gResizePipe[1] = -1;
  gResized.store(false);
}

int ResizeWatch::Fd() const { return gResizePipe[0]; }

bool ResizeWatch::Take() {
  if (!gResized.exchange(false, std::memory_order_relaxed)) return false;
  char buf[64];
  while (gResizePipe[0] >= 0 && ::read(gResizePipe[0], buf, sizeof buf) > 0) {
  }
  return true;
}
