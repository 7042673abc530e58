// The door's machine on Linux: wall and monotonic clocks, the sysop's keyboard and display on the
// controlling terminal, one blocking poll() for every wait, the caller's line, and the shell.
//
// Keys: the terminal's sequences become PC keys (key_decoder.h). Display: the Screen drawn with
// terminfo escapes on the terminal's normal screen, changed cells only (linux_display.h). The
// terminal is raw from creation until RestoreTerminal() or destruction, and exactly as found after.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include <poll.h>
#include <string>

#include "platform/key_decoder.h"
#include "platform/linux_display.h"
#include "platform/linux_terminal.h"
#include "platform/platform.h"

class LinuxPlatform : public Platform {
 public:
  // `terminal`: the sysop's terminal (keyboard and display), or none.
  explicit LinuxPlatform(std::optional<FileHandle> terminal);
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  WallClock Now() override;
  int64_t MonotonicMs() override;
  // Sleeps on through a terminal resize (redrawing); returns early when an ending signal comes
  // (signal_wake.h), even one that came just before, so the door can act on it.
  void DelayMs(int64_t ms) override;

  bool HasKeyboard() override;
  bool KeyWaiting() override;
  // Without a keyboard, or when a signal interrupts the wait, gives the extended key 0, 0xFF,
  // which no one acts on, so the caller gets control back.
  uint8_t ReadKey() override;
  size_t PeekKeys(uint8_t* out, size_t max) override;

  void Present(const Screen& screen) override;
  // One poll() on the keyboard, the resize pipe and the line (while it has carrier). Returns on
  // input, resize, signal or timeout.
  void WaitForInput(int64_t timeout_ms, Line* line) override;
  // One poll() on the line (input, and room to write when it wants to), the signal pipe and the
  // resize pipe.
  void WaitForLine(int64_t timeout_ms, Line* line) override;
  std::unique_ptr<Line> OpenLine(const LineSpec& spec, int com_port, std::string* error) override;
  // Needs the sysop's terminal; shows the last presented picture again on the next Present.
  bool RunShell() override;

  // Puts the terminal back as found. The next key read or Present takes it again.
  void Restore();

  // The sysop's terminal stopped reading and its picture is owed whole.
  bool DisplayBehind() const { return queue_ && queue_->Behind(); }

  // Returns of poll() in WaitForInput, for measuring wake-ups.
  int64_t PollWakeups() const { return poll_wakeups_; }

 private:
  void Activate();           // raw modes on, if suspended
  void PumpKeys(int wait_ms);  // reads what the keyboard has, up to wait_ms for the first byte
  void HandleResize();
  // Adds the line's descriptors to `fds` (input while it has carrier, output while it wants to
  // write); returns the new count.
  static nfds_t AddLineFds(Line* line, pollfd* fds, nfds_t count);
  // Queues the bytes for the sysop's terminal and sends what it takes; never waits.
  void WriteTerminal(const std::string& bytes);
  // Sends what is queued, waiting at most `budget_ms`: only when the door ends or starts a shell.
  void Drain(int budget_ms);
  // Sends what is queued; a terminal that is behind and can take bytes again (within `wait_ms`)
  // gets its whole picture.
  bool CatchUp(int wait_ms);
  static constexpr int kLeaveBudgetMs = 500;

  std::unique_ptr<SysopTerminal> terminal_;
  std::unique_ptr<ResizeWatch> resize_;
  std::unique_ptr<TerminalRenderer> renderer_;
  KeyDecoder decoder_;
  std::deque<uint8_t> keys_;
  bool keyboard_ok_ = false;
  bool display_ok_ = false;
  bool active_ = false;
  std::unique_ptr<DisplayQueue> queue_;
  uint64_t bells_seen_ = 0;
  bool have_frame_ = false;
  CellGrid last_grid_{};
  int last_cursor_col_ = 1, last_cursor_row_ = 1;
  bool last_cursor_visible_ = true;
  int64_t poll_wakeups_ = 0;
};

// The real platform. local_console false (the caller on standard I/O): no keyboard, no display,
// the terminal is never touched. Otherwise the controlling terminal (/dev/tty); without one the
// door runs headless.
std::unique_ptr<LinuxPlatform> MakeLinuxPlatform(bool local_console);

// The same on a given terminal (tests: a pty). `fd` is duplicated close-on-exec.
std::unique_ptr<LinuxPlatform> MakeLinuxPlatformOnTerminal(int fd);

// Puts the sysop's terminal back for the platform made last. Safe to call more than once, and
// when there is none.
void RestoreTerminal();
