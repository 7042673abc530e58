// The real platform on a pseudo-terminal standing in for the sysop's terminal.
#include "platform/linux_platform.h"
#include "platform/signal_wake.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/screen.h"
#include "tests/support/pty_runner.h"
#include "tests/support/vterm_screen.h"

namespace {

int64_t Ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A line that is a pipe: the test writes, the platform polls.
class PipeLine : public Line {
 public:
  PipeLine() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
  ~PipeLine() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  size_t ReadAvailable(uint8_t*, size_t) override { return 0; }
  size_t Write(const uint8_t*, size_t n, int) override { return n; }
  bool Carrier() override { return carrier; }
  void SetParams(int32_t, int, int, int) override {}
  int PollFd() const override { return fds_[0]; }
  void Send(char c) { ASSERT_EQ(write(fds_[1], &c, 1), 1); }
  bool carrier = true;

 private:
  int fds_[2];
};

class LinuxPlatformOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    plat_ = MakeLinuxPlatformOnTerminal(slave_);
  }
  void TearDown() override {
    plat_.reset();
    close(slave_);
    close(master_);
  }
  void Type(std::string_view keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
  // Whatever the platform has drawn so far.
  std::string Drawn() {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, n);
    }
    return out;
  }
  std::string KeysWithin(int ms) {
    std::string keys;
    const int64_t end = Ms() + ms;
    while (Ms() < end) {
      plat_->WaitForInput(end - Ms(), nullptr);
      while (plat_->KeyWaiting()) keys.push_back(static_cast<char>(plat_->ReadKey()));
    }
    return keys;
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  std::unique_ptr<LinuxPlatform> plat_;
};

}  // namespace

TEST_F(LinuxPlatformOnPty, KeysArriveInPcForm) {
  ASSERT_TRUE(plat_->HasKeyboard());
  termios raw{};
  tcgetattr(slave_, &raw);
  EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(plat_->KeyWaiting());
  Type("a\x1b[20~\xC3\xA4\r\x7f");
  EXPECT_EQ(KeysWithin(200), std::string("a\0\x43\x84\r\b", 6));
  // A lone Escape is given once it has stood alone long enough; Esc d together is Alt+D.
  Type("\x1b");
  EXPECT_EQ(KeysWithin(200), "\x1b");
  Type("\x1b" "d");
  EXPECT_EQ(KeysWithin(100), std::string("\0\x20", 2));
}

TEST_F(LinuxPlatformOnPty, PresentDrawsTheScreenAndRestoreGivesTheModesBack) {
  Screen screen;
  screen.SetAttr(0x1E);
  for (char c : std::string("\xC9\xCD\xBB Hello")) screen.Put(static_cast<uint8_t>(c));
  screen.Set(80, 25, Cell{'Z', 0x8C});
  screen.GotoXY(3, 4);
  plat_->Present(screen);
  VtermScreen vt;
  vt.FeedUtf8(Drawn());
  EXPECT_EQ(vt.RowText(1).substr(0, 9), "\xC9\xCD\xBB Hello") << vt.Render();
  EXPECT_EQ(vt.At(1, 1), (VtCell{0xC9, 14, 1, false, false}));
  EXPECT_EQ(vt.At(80, 25), (VtCell{'Z', 12, 0, true, false}));
  EXPECT_EQ(vt.CursorCol(), 3);
  EXPECT_EQ(vt.CursorRow(), 4);
  EXPECT_FALSE(vt.AltScreenUsed());

  // Only the change goes out the second time.
  screen.Set(40, 12, Cell{'Q', 7});
  screen.Put(7);
  plat_->Present(screen);
  const std::string delta = Drawn();
  vt.FeedUtf8(delta);
  EXPECT_EQ(vt.At(40, 12).ch, 'Q');
  EXPECT_EQ(vt.Bells(), 1);
  EXPECT_LT(delta.size(), 60u);

  RestoreTerminal();
  RestoreTerminal();  // twice is fine
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_TRUE(SameModes(before_, after));
  vt.FeedUtf8(Drawn());
  EXPECT_TRUE(vt.CursorVisible());
  // The picture stays; as its last row was in use, it moved up one line to make room for the prompt.
  EXPECT_EQ(vt.At(40, 11).ch, 'Q') << vt.Render();
  EXPECT_EQ(vt.CursorRow(), 25);
  EXPECT_EQ(vt.CursorCol(), 1);

  plat_->Present(screen);  // taken again: raw, and everything redrawn
  tcgetattr(slave_, &after);
  EXPECT_FALSE(after.c_lflag & ICANON);
  plat_.reset();
  tcgetattr(slave_, &after);
  EXPECT_TRUE(SameModes(before_, after));
}

TEST_F(LinuxPlatformOnPty, WaitForInputWakesForTheLineAndSleepsOtherwise) {
  PipeLine line;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    line.Send('x');
  });
  int64_t start = Ms();
  plat_->WaitForInput(5000, &line);
  EXPECT_LT(Ms() - start, 2500);
  writer.join();
  // A line without carrier is not polled even though its descriptor is readable: the wait sleeps.
  line.carrier = false;
  start = Ms();
  plat_->WaitForInput(150, &line);
  EXPECT_GE(Ms() - start, 140);
  EXPECT_EQ(plat_->PollWakeups(), 2);
}

namespace {
volatile sig_atomic_t gAlarms = 0;
extern "C" void CountAlarm(int) { gAlarms = gAlarms + 1; }
}  // namespace

TEST_F(LinuxPlatformOnPty, SignalsEndWaitsButResizeDoesNot) {
  gAlarms = 0;  // counted from this run only, so the test repeats
  struct sigaction sa {}, old {};
  sa.sa_handler = CountAlarm;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, &old);
  itimerval t{};
  t.it_value.tv_usec = 40000;
  setitimer(ITIMER_REAL, &t, nullptr);
  int64_t start = Ms();
  plat_->DelayMs(5000);
  EXPECT_LT(Ms() - start, 2500);
  EXPECT_EQ(gAlarms, 1);
  setitimer(ITIMER_REAL, &t, nullptr);
  start = Ms();
  plat_->WaitForInput(5000, nullptr);
  EXPECT_LT(Ms() - start, 2500);
  // A key read blocked with no key gives control back as an extended key no one acts on.
  setitimer(ITIMER_REAL, &t, nullptr);
  EXPECT_EQ(plat_->ReadKey(), 0);
  EXPECT_EQ(plat_->ReadKey(), 0xFF);
  sigaction(SIGALRM, &old, nullptr);

  const pthread_t self = pthread_self();
  std::thread resizer([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pthread_kill(self, SIGWINCH);
  });
  start = Ms();
  plat_->DelayMs(200);
  EXPECT_GE(Ms() - start, 195);
  resizer.join();
}

TEST_F(LinuxPlatformOnPty, AResizeBelow80x25IsToldAndBackAt80x25RedrawsAll) {
  Screen screen;
  for (int row = 1; row <= 25; ++row) screen.Set(1, row, Cell{static_cast<uint8_t>('A' + row - 1), 0x1F});
  screen.Set(70, 3, Cell{'R', 7});
  plat_->Present(screen);
  Drawn();
  const auto resize = [&](int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    pthread_kill(pthread_self(), SIGWINCH);  // what the kernel sends the terminal's foreground
    plat_->WaitForInput(2000, nullptr);
  };
  resize(60, 20);
  VtermScreen small(60, 20);
  small.FeedUtf8(Drawn());
  EXPECT_TRUE(small.Contains("Vellora needs a console of 80 x 25; this one is 60 x 20.")) << small.Render();
  EXPECT_NE(small.At(1, 2).ch, 'B') << "a cut picture\n" << small.Render();
  resize(80, 25);
  VtermScreen big;
  big.FeedUtf8(Drawn());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(big.At(1, row).ch, 'A' + row - 1) << big.Render();
  EXPECT_EQ(big.At(70, 3).ch, 'R');
}

TEST_F(LinuxPlatformOnPty, AStalledTerminalNeverHoldsTheDoorUp) {
  // Nobody reads the terminal: no Present waits for it; once its queue overflows it is behind and
  // nothing more is queued; when it reads again, even while the door only waits for input, it
  // gets the whole picture and its keys work.
  Screen screen;
  uint32_t seed = 1;
  auto scramble = [&] {
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        seed = seed * 1103515245u + 12345u;
        screen.Set(col, row, Cell{static_cast<uint8_t>(0x80 + (seed >> 16) % 0x7F), static_cast<uint8_t>(seed >> 24)});
      }
  };
  auto present = [&] {
    scramble();
    const int64_t start = Ms();
    plat_->Present(screen);
    EXPECT_LT(Ms() - start, 1000) << "a Present waited for the terminal";
  };
  // The kernel hands what the terminal holds on to its reading side a moment after it is
  // written, which can make room again, and a terminal with room is rightly not behind. So the
  // terminal is full once a Present made while it is behind leaves it behind.
  bool dropped = false;
  for (int i = 0; i < 400 && !dropped && !HasFailure(); ++i) {
    present();
    if (!plat_->DisplayBehind()) continue;
    present();
    dropped = plat_->DisplayBehind();
  }
  ASSERT_TRUE(dropped) << "the terminal never filled up, or a Present while it was full did not drop the picture";

  // The terminal reads between the door's waits for input.
  VtermScreen vt;
  auto read_terminal = [&] {
    char buf[4096];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) vt.FeedUtf8(std::string_view(buf, static_cast<size_t>(n)));
  };
  auto whole_picture = [&] {
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col)
        if (vt.At(col, row).ch != screen.At(col, row).ch) return false;
    return true;
  };
  for (int i = 0; i < 100 && plat_->DisplayBehind(); ++i) {
    read_terminal();
    plat_->WaitForInput(100, nullptr);
  }
  EXPECT_FALSE(plat_->DisplayBehind()) << "still behind while the terminal reads";
  // What the whole picture did not fit goes out at the next waits.
  for (int i = 0; i < 400 && !whole_picture(); ++i) {
    plat_->WaitForInput(20, nullptr);
    read_terminal();
  }
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(vt.At(col, row).ch, screen.At(col, row).ch) << col << "," << row;
  ASSERT_EQ(write(master_, "k", 1), 1);
  plat_->WaitForInput(2000, nullptr);
  ASSERT_TRUE(plat_->KeyWaiting());
  EXPECT_EQ(plat_->ReadKey(), 'k');
}

TEST_F(LinuxPlatformOnPty, ShellRunsCookedOnTheTerminal) {
  const auto dir = std::filesystem::temp_directory_path() / ("vl_plat_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto script = dir / "command";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nstty -a\necho in-the-shell\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  setenv("COMSPEC", script.c_str(), 1);
  Screen screen;
  plat_->Present(screen);
  Drawn();
  std::string out;
  std::thread reader([&] { out = Drawn() + Drawn(); });
  EXPECT_TRUE(plat_->RunShell());
  reader.join();
  out += Drawn();
  EXPECT_NE(out.find("in-the-shell"), std::string::npos) << out;
  EXPECT_NE(out.find(" icanon"), std::string::npos) << "the shell ran in raw mode:\n" << out;
  EXPECT_NE(out.find(" echo"), std::string::npos) << out;
  termios now{};
  tcgetattr(slave_, &now);
  EXPECT_FALSE(now.c_lflag & ICANON) << "raw again after the shell";
  // No usable COMSPEC or SHELL: /bin/sh, left with exit as a sysop would.
  setenv("COMSPEC", "/no/such/command", 1);
  const char* shell = getenv("SHELL");
  const std::string saved_shell = shell ? shell : "";
  setenv("SHELL", "relative/sh", 1);
  std::thread sysop([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Type("echo fell-back-$((6*7)); exit\r");
    out = Drawn();
  });
  EXPECT_TRUE(plat_->RunShell());
  sysop.join();
  out += Drawn();
  EXPECT_NE(out.find("fell-back-42"), std::string::npos) << out;
  unsetenv("COMSPEC");
  if (!saved_shell.empty()) setenv("SHELL", saved_shell.c_str(), 1);
  std::filesystem::remove_all(dir);
}

// An ending signal that arrives just before a wait is not lost until the wait's timeout: the
// delay and the input wait both return at once while it waits to be dealt with.
TEST(LinuxPlatformHeadless, AnEndingSignalBeforeAWaitEndsItAtOnce) {
  auto plat = MakeLinuxPlatform(false);
  SignalWakeInit();
  SignalWakeNotify();
  const int64_t start = Ms();
  plat->DelayMs(5000);
  plat->WaitForInput(5000, nullptr);
  EXPECT_LT(Ms() - start, 2500);
  SignalWakeClear();
  const int64_t cleared = Ms();
  plat->DelayMs(60);
  EXPECT_GE(Ms() - cleared, 55) << "once dealt with, delays sleep again";
}

TEST(LinuxPlatformHeadless, NoConsoleMeansNoKeyboardAndNoDrawing) {
  auto plat = MakeLinuxPlatform(false);
  EXPECT_FALSE(plat->HasKeyboard());
  EXPECT_FALSE(plat->KeyWaiting());
  EXPECT_EQ(plat->ReadKey(), 0);
  EXPECT_EQ(plat->ReadKey(), 0xFF);
  Screen screen;
  plat->Present(screen);  // nothing to draw on, nothing happens
  EXPECT_FALSE(plat->RunShell());
  const WallClock now = plat->Now();
  EXPECT_GE(now.year, 2024);
  const int64_t a = plat->MonotonicMs();
  plat->DelayMs(20);
  EXPECT_GE(plat->MonotonicMs() - a, 19);
  RestoreTerminal();
}
