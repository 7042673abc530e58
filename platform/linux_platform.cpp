#include "platform/linux_platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/linux_line.h"
#include "platform/linux_shell.h"
#include "platform/log_file.h"
#include "platform/screen.h"
#include "platform/signal_wake.h"

namespace {

LinuxPlatform* gActive = nullptr;

// The extended key handed out when ReadKey cannot give a real one; no scan code of a PC key.
constexpr uint8_t kNoKeyScan = 0xFF;

int64_t NowMonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int ClampTimeout(int64_t ms) {
  if (ms <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

// Glyphs go out as UTF-8 when the locale says so, and also under the bare C locale (nobody
// chose one; today's terminals take UTF-8). Only a locale that names another character set
// gets its own encoding.
bool TerminalSpeaksUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return true;
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

void SetLocaleForGlyphs() {
  // Character type only: numbers and dates are formatted by the door itself, byte for byte.
  std::setlocale(LC_CTYPE, "");
}

}  // namespace

LinuxPlatform::LinuxPlatform(std::optional<FileHandle> terminal) : decoder_(TerminalSpeaksUtf8()) {
  if (terminal && terminal->IsOpen() && isatty(terminal->Fd())) {
    terminal_ = std::make_unique<SysopTerminal>(std::move(*terminal));
    resize_ = std::make_unique<ResizeWatch>();
    TermCaps caps;
    caps.LoadTerminfo(std::getenv("TERM"), terminal_->Fd());  // unknown: ECMA-48 defaults
    renderer_ = std::make_unique<TerminalRenderer>(std::move(caps), TerminalSpeaksUtf8());
    SysopTerminal* term = terminal_.get();
    queue_ = std::make_unique<DisplayQueue>([term](const char* data, size_t n) { return term->WriteSome(data, n); });
    keyboard_ok_ = true;
    display_ok_ = true;
    Activate();
  }
  gActive = this;
}

LinuxPlatform::~LinuxPlatform() {
  Restore();
  if (gActive == this) gActive = nullptr;
}

WallClock LinuxPlatform::Now() { return LocalWallClock(); }

int64_t LinuxPlatform::MonotonicMs() { return NowMonotonicMs(); }

void LinuxPlatform::DelayMs(int64_t ms) {
  if (ms <= 0) return;
  const int64_t deadline = NowMonotonicMs() + ms;
  // The ending signals' pipe and the resize pipe are watched, so a signal that came just before the
  // delay still cuts it short; a resize only redraws.
  for (;;) {
    if (SignalWakePending()) return;
    const int64_t left = deadline - NowMonotonicMs();
    if (left <= 0) return;
    pollfd fds[2];
    nfds_t count = 0;
    if (SignalWakeFd() >= 0) fds[count++] = {SignalWakeFd(), POLLIN, 0};
    if (resize_ && resize_->Fd() >= 0) fds[count++] = {resize_->Fd(), POLLIN, 0};
    const int rc = poll(fds, count, ClampTimeout(left));
    const bool resized = resize_ && resize_->Take();
    if (resized) HandleResize();
    if (rc < 0 && errno == EINTR && !resized) return;  // another signal: the door looks at it
  }
}

bool LinuxPlatform::HasKeyboard() { return keyboard_ok_; }

void LinuxPlatform::Activate() {
  if (active_ || !terminal_) return;
  if (!terminal_->EnterRaw()) {
    // Another process group keeps the terminal for good: drawing on it or reading from it
    // would disturb that job (or stop us), so the door runs without a local console.
    keyboard_ok_ = false;
    display_ok_ = false;
    return;
  }
  if (renderer_) renderer_->Invalidate();
  active_ = true;
}

void LinuxPlatform::Restore() {
  if (!active_ || !terminal_) return;
  if (display_ok_ && renderer_) {
    int cols = 80, rows = 25;
    terminal_->Size(&cols, &rows);
    // The door is ending: a terminal that is behind gets a short while to take its last picture
    // and the bytes that hand it back.
    CatchUp(kLeaveBudgetMs);
    WriteTerminal(renderer_->Leave(cols, rows));
    Drain(kLeaveBudgetMs);
  }
  terminal_->LeaveRaw();
  active_ = false;
}

void LinuxPlatform::WriteTerminal(const std::string& bytes) {
  if (bytes.empty() || !display_ok_) return;
  queue_->Add(bytes);
  // Dropped, now or earlier: the picture goes out whole once the terminal reads again.
  if (queue_->Behind()) renderer_->Invalidate();
  if (queue_->Gone()) display_ok_ = false;
}

void LinuxPlatform::Drain(int budget_ms) {
  if (!display_ok_) return;
  const int64_t deadline = NowMonotonicMs() + budget_ms;
  queue_->Flush();
  while (queue_->Pending() && !queue_->Gone()) {
    const int64_t left = deadline - NowMonotonicMs();
    if (left <= 0) break;
    pollfd p{terminal_->Fd(), POLLOUT, 0};
    if (poll(&p, 1, ClampTimeout(left)) <= 0) break;
    queue_->Flush();
  }
}

bool LinuxPlatform::CatchUp(int wait_ms) {
  if (!display_ok_) return false;
  if (!queue_->Behind()) {
    queue_->Flush();
    return false;
  }
  pollfd p{terminal_->Fd(), POLLOUT, 0};
  if (poll(&p, 1, wait_ms) <= 0 || !(p.revents & POLLOUT)) return false;
  queue_->Resume();
  if (!have_frame_) return true;
  int cols = 80, rows = 25;
  terminal_->Size(&cols, &rows);
  renderer_->Invalidate();
  // CAN ends any escape sequence the dropped bytes left half sent.
  WriteTerminal("\x18" + renderer_->Frame(last_grid_, last_cursor_col_, last_cursor_row_, last_cursor_visible_, 0,
                                           cols, rows));
  return true;
}

void LinuxPlatform::PumpKeys(int wait_ms) {
  if (!keyboard_ok_) return;
  Activate();
  std::string out;
  pollfd p{terminal_->Fd(), POLLIN, 0};
  const int ready = poll(&p, 1, wait_ms);
  if (ready > 0) {
    bool got = false;
    uint8_t buf[256];
    for (;;) {
      const ssize_t n = ::read(terminal_->Fd(), buf, sizeof buf);
      if (n > 0) {
        got = true;
        const int64_t now = NowMonotonicMs();
        for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buf[i], now, &out);
        if (static_cast<size_t>(n) < sizeof buf) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      // Readable but nothing to read (reads never block here): the terminal hung up.
      if (!got) keyboard_ok_ = false;
      break;
    }
  }
  decoder_.Flush(NowMonotonicMs(), &out);
  for (char c : out) keys_.push_back(static_cast<uint8_t>(c));
}

size_t LinuxPlatform::PeekKeys(uint8_t* out, size_t max) {
  if (keys_.empty()) PumpKeys(0);
  size_t n = 0;
  for (; n < max && n < keys_.size(); ++n) out[n] = keys_[n];
  return n;
}

bool LinuxPlatform::KeyWaiting() {
  if (keys_.empty()) PumpKeys(0);
  return !keys_.empty();
}

uint8_t LinuxPlatform::ReadKey() {
  for (;;) {
    if (!keys_.empty()) {
      const uint8_t key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (!keyboard_ok_) {
      keys_.push_back(kNoKeyScan);
      return 0;
    }
    Activate();
    const int wait = decoder_.Pending() ? ClampTimeout(decoder_.Deadline() - NowMonotonicMs()) : -1;
    if (SignalWakePending()) {
      keys_.push_back(kNoKeyScan);
      return 0;
    }
    pollfd fds[3] = {{terminal_->Fd(), POLLIN, 0}, {resize_ ? resize_->Fd() : -1, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int ready = poll(fds, 3, wait);
    if ((ready < 0 && errno == EINTR) || SignalWakePending()) {
      if (resize_ && resize_->Take()) {
        HandleResize();
        continue;
      }
      keys_.push_back(kNoKeyScan);
      return 0;
    }
    if (resize_ && resize_->Take()) HandleResize();
    PumpKeys(0);
  }
}

void LinuxPlatform::HandleResize() {
  if (!display_ok_ || !have_frame_ || !active_) return;
  int cols = 80, rows = 25;
  terminal_->Size(&cols, &rows);
  renderer_->Invalidate();
  WriteTerminal(renderer_->Frame(last_grid_, last_cursor_col_, last_cursor_row_, last_cursor_visible_, 0, cols, rows));
}

void LinuxPlatform::Present(const Screen& screen) {
  if (!display_ok_) return;
  Activate();
  if (resize_ && resize_->Take()) renderer_->Invalidate();
  last_grid_ = GridOf(screen);
  last_cursor_col_ = screen.WindowLeft() + screen.WhereX() - 1;
  last_cursor_row_ = screen.WindowTop() + screen.WhereY() - 1;
  last_cursor_visible_ = screen.CursorVisible();
  uint64_t bells = 0;
  if (screen.Bells() >= bells_seen_) bells = screen.Bells() - bells_seen_;
  bells_seen_ = screen.Bells();
  have_frame_ = true;
  if (queue_->Behind() && !CatchUp(0)) return;  // still not reading: nothing is queued for it
  if (!display_ok_) return;
  int cols = 80, rows = 25;
  terminal_->Size(&cols, &rows);
  WriteTerminal(renderer_->Frame(last_grid_, last_cursor_col_, last_cursor_row_, last_cursor_visible_,
                                 static_cast<int>(std::min<uint64_t>(bells, 1000)), cols, rows));
}

void LinuxPlatform::WaitForInput(int64_t timeout_ms, Line* line) {
  if (KeyWaiting()) return;
  if (SignalWakePending()) return;
  pollfd fds[5];
  nfds_t count = 0;
  // An ending signal wakes the wait even when it came just before it.
  if (SignalWakeFd() >= 0) fds[count++] = {SignalWakeFd(), POLLIN, 0};
  // A terminal that is behind is also watched for room to write: it is drawn again as soon as
  // it reads, even while the door waits for the caller.
  const bool owed = display_ok_ && (queue_->Behind() || queue_->Pending());
  const short want = static_cast<short>(POLLIN | (owed ? POLLOUT : 0));
  if (keyboard_ok_ || owed) fds[count++] = {terminal_->Fd(), want, 0};
  if (resize_ && resize_->Fd() >= 0) fds[count++] = {resize_->Fd(), POLLIN, 0};
  count = AddLineFds(line, fds, count);
  int wait = ClampTimeout(timeout_ms);
  if (decoder_.Pending()) wait = std::min(wait, ClampTimeout(decoder_.Deadline() - NowMonotonicMs()));
  poll(fds, count, wait);
  ++poll_wakeups_;
  if (resize_ && resize_->Take()) HandleResize();
  CatchUp(0);
  if (keyboard_ok_) PumpKeys(0);
}

nfds_t LinuxPlatform::AddLineFds(Line* line, pollfd* fds, nfds_t count) {
  // A line that has lost its carrier can bring nothing more, and its descriptor may stay
  // "ready" (hung up) for ever: it is left out so the wait still sleeps.
  if (line == nullptr || line->PollFd() < 0 || !line->Carrier()) return count;
  const int in = line->PollFd();
  const int out = line->WantsWrite() ? line->WriteFd() : -1;
  if (out == in) {
    fds[count++] = {in, POLLIN | POLLOUT, 0};
    return count;
  }
  fds[count++] = {in, POLLIN, 0};
  if (out >= 0) fds[count++] = {out, POLLOUT, 0};
  return count;
}

void LinuxPlatform::WaitForLine(int64_t timeout_ms, Line* line) {
  if (SignalWakePending()) return;
  pollfd fds[4];
  nfds_t count = 0;
  if (SignalWakeFd() >= 0) fds[count++] = {SignalWakeFd(), POLLIN, 0};
  if (resize_ && resize_->Fd() >= 0) fds[count++] = {resize_->Fd(), POLLIN, 0};
  count = AddLineFds(line, fds, count);
  poll(fds, count, ClampTimeout(timeout_ms));
  ++poll_wakeups_;
  if (resize_ && resize_->Take()) HandleResize();
  CatchUp(0);
}

std::unique_ptr<Line> LinuxPlatform::OpenLine(const LineSpec& spec, int com_port, std::string* error) {
  return OpenLinuxLine(spec, com_port, error);
}

bool LinuxPlatform::RunShell() {
  if (!terminal_) return false;
  Activate();
  if (display_ok_) {
    WriteTerminal(renderer_->Suspend());
    Drain(kLeaveBudgetMs);  // the shell's own output comes after the door's
  }
  terminal_->LeaveRaw();
  terminal_->SetBlocking(true);
  active_ = false;
  const std::string path = ChooseInterpreter(std::getenv("COMSPEC"), std::getenv("SHELL"));
  const bool started = RunInterpreter(path, terminal_->Fd());
  terminal_->SetBlocking(false);
  Activate();  // raw again; the next Present draws the whole picture
  if (resize_) resize_->Take();
  return started;
}

std::unique_ptr<LinuxPlatform> MakeLinuxPlatform(bool local_console) {
  if (!local_console) return std::make_unique<LinuxPlatform>(std::nullopt);
  SetLocaleForGlyphs();
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::make_unique<LinuxPlatform>(std::nullopt);  // no terminal: headless
  return std::make_unique<LinuxPlatform>(FileHandle(fd));
}

std::unique_ptr<LinuxPlatform> MakeLinuxPlatformOnTerminal(int fd) {
  SetLocaleForGlyphs();
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return std::make_unique<LinuxPlatform>(std::nullopt);
  return std::make_unique<LinuxPlatform>(FileHandle(copy));
}

void RestoreTerminal() {
  if (gActive != nullptr) gActive->Restore();
}
