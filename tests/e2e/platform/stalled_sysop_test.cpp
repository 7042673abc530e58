// The real door with a caller on a socket and the sysop's terminal a pty that nobody reads (a
// stalled ssh session, a suspended terminal) and that is full from the start: the caller's game
// goes on at the pace it has with a live sysop terminal, and once the terminal reads again it
// shows the caller's screen and the status line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace {

const std::string kBin = std::string(VELLORA_BIN_DIR) + "/vellora";
constexpr int kPatienceMs = 20000;  // one step on a loaded machine; a working door takes milliseconds

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string DoorSys() {
  const std::vector<std::string> lines = {
      "COM1:", "14400", "8", "1", "14400", "Y", "Y", "Y", "Y", "Carla Caller", "Tulsa, OK", "555-0100", "555-0100",
      "PASSWORD", "20", "3", "12/20/26", "3600", "60", "GR", "25", "N", "", "", "", "", "", "", "", "", "", "", "",
      "", "", "carla", "00:00", "Y"};
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

class Visit {
 public:
  // `sysop_reads`: the sysop's terminal is read all along, or not at all until Wake().
  explicit Visit(bool sysop_reads) : sysop_reads_(sysop_reads) {
    dir_.Write("door.cfg", "GAP\r\n" + dir_.path() + "/\r\nTest Board\r\nSysop\r\n0\r\n");
    dir_.Write("DOOR.SYS", DoorSys());
  }
  ~Visit() { close(fd_); }

  void Start() {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fcntl(sv[0], F_SETFD, FD_CLOEXEC);
    fd_ = sv[0];
    std::string error;
    ASSERT_TRUE(sysop_.Start({.path = kBin,
                              .args = {"door.cfg", "--line=fd:" + std::to_string(sv[1]), "--seed=7", "--charset=cp437"},
                              .cwd = dir_.path(),
                              .env = PtyRunner::BaseEnv(),
                              .full = !sysop_reads_},
                             &error))
        << error;
    close(sv[1]);
  }
  // Reads the caller's line until the caller's screen shows `text`.
  bool Shown(const std::string& text) {
    const int64_t end = NowMs() + kPatienceMs;
    while (!vt_.Contains(text)) {
      if (NowMs() > end) return false;
      Read(20);
    }
    return true;
  }
  // Reads until the caller's line is quiet for `quiet_ms`: the door waits for a key.
  bool Quiet(int quiet_ms) {
    const int64_t end = NowMs() + kPatienceMs;
    while (NowMs() < end) {
      const int64_t since = NowMs();
      bool got = false;
      while (NowMs() - since < quiet_ms) got = Read(20) || got;
      if (!got) return true;
    }
    return false;
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Four full screens (the title and three redraws of the main menu), then a spin.
  void Play() {
    ASSERT_TRUE(Shown("Version")) << vt_.Render();
    Send("\r");
    ASSERT_TRUE(Shown("Play Vellora")) << vt_.Render();
    for (int i = 0; i < 3; ++i) {
      Send("?");
      ASSERT_TRUE(Shown("Redraw Screen")) << vt_.Render();
      ASSERT_TRUE(Quiet(300));  // drawn whole and waiting again
    }
    Send("P");
    ASSERT_TRUE(Shown("MAXIMUM bet")) << vt_.Render();
    Send("x");
    ASSERT_TRUE(Shown("Change Bet")) << vt_.Render();
    Send("B100\r");
    ASSERT_TRUE(Shown("$ 100")) << vt_.Render();
    Send("S");
    ASSERT_TRUE(Shown("JackPOT = 100,000")) << vt_.Render();
    ASSERT_TRUE(Quiet(800)) << "the reels and any lights end with a wait for the next key";
  }
  // The sysop's terminal reads again: what it shows once the door has caught up.
  bool SysopShows(const std::string& text) {
    const int64_t end = NowMs() + kPatienceMs;
    while (NowMs() < end) {
      sysop_.ReadFor(50);
      sysop_vt_.FeedUtf8(sysop_.TakeNew());
      if (sysop_vt_.Contains(text)) return true;
    }
    return false;
  }
  void PressF9() { sysop_.Write("\x1b[20~"); }  // the sysop's keys work
  void Ended() {
    const auto code = sysop_.WaitExit(kPatienceMs);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0);
  }
  const VtermScreen& Caller() const { return vt_; }
  const VtermScreen& SysopScreen() const { return sysop_vt_; }

 private:
  bool Read(int ms) {
    if (sysop_reads_) {
      sysop_.ReadFor(1);
      sysop_vt_.FeedUtf8(sysop_.TakeNew());
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    vt_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    return true;
  }

  bool sysop_reads_;
  TempDir dir_;
  PtyRunner sysop_;
  int fd_ = -1;
  VtermScreen vt_, sysop_vt_;
};

int64_t TimedVisit(Visit& visit) {
  const int64_t start = NowMs();
  visit.Start();
  visit.Play();
  return NowMs() - start;
}

TEST(StalledSysopTerminal, TheCallersGameKeepsItsPaceAndTheTerminalCatchesUp) {
  // Both visits at once, so that they share whatever load the machine has.
  Visit live(true), stalled(false);
  int64_t live_ms = 0, stalled_ms = 0;
  std::thread other([&] { live_ms = TimedVisit(live); });
  stalled_ms = TimedVisit(stalled);
  other.join();
  if (HasFatalFailure()) return;
  // The pauses of the game set the pace either way (many seconds); a terminal that held each
  // picture up for seconds made it several times longer.
  EXPECT_LE(stalled_ms, live_ms * 3 / 2) << "live " << live_ms << " ms, stalled " << stalled_ms << " ms";
  EXPECT_TRUE(stalled.SysopShows("JackPOT = 100,000")) << stalled.SysopScreen().Render();
  EXPECT_TRUE(stalled.SysopShows("[HOME] For Help")) << "the status line\n" << stalled.SysopScreen().Render();
  EXPECT_TRUE(stalled.SysopShows("Carla Caller")) << stalled.SysopScreen().Render();
  live.PressF9();
  stalled.PressF9();
  live.Ended();
  stalled.Ended();
}

}  // namespace
