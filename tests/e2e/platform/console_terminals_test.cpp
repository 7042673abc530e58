// The real door's console on a pseudo-terminal of each type of ncurses' base set: what an
// independent emulator (libvterm) shows there must be the screen the game meant, which is the one
// its caller sees on the line at the same time (rows 1-23; the status rows are the console's own).
// No capability's padding may reach the screen as text, and a console smaller than 80 x 25 is told
// so in one line.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/loopback.h"
#include "tests/support/pty_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace {

constexpr int kPatienceMs = 20000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string DoorSys() {
  std::vector<std::string> l(38, "");
  l[0] = "COM1:";
  l[1] = "38400";
  l[3] = "1";
  l[9] = "Ada Lovelace";
  l[14] = "10";
  l[18] = "60";
  l[19] = "GR";
  std::string s;
  for (const std::string& x : l) s += x + "\r\n";
  return s;
}

// The door with a caller on a loopback line and the sysop's console on a pty of type `term`.
struct ConsoleRun {
  TempDir tmp;
  PtyRunner console;
  VtermScreen console_vt;
  int caller = -1;
  VtermScreen caller_vt;

  ConsoleRun(const std::string& term, int rows) : console_vt(80, rows) {
    tmp.Write("door.cfg", "GAP\r\n" + tmp.path() + "/\r\nTest Board\r\nSysop\r\n0\r\n");
    tmp.Write("DOOR.SYS", DoorSys());
    int port = 0;
    const int listener = ListenOnLoopback(&port);
    EXPECT_GE(listener, 0);
    std::vector<std::string> env;
    for (const std::string& e : PtyRunner::BaseEnv())
      if (e.rfind("TERM=", 0) != 0) env.push_back(e);
    env.push_back("TERM=" + term);
    std::string error;
    EXPECT_TRUE(console.Start({.path = std::string(VELLORA_BIN_DIR) + "/vellora",
                               .args = {"door.cfg", "--line=tcp:127.0.0.1:" + std::to_string(port), "--charset=cp437",
                                        "--seed=7"},
                               .cwd = tmp.path(),
                               .env = env,
                               .rows = rows},
                              &error))
        << error;
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, kPatienceMs) == 1) caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    EXPECT_GE(caller, 0) << "the door never connected";
  }
  ~ConsoleRun() {
    if (caller >= 0) close(caller);
  }
  void Pump(int ms) {
    console.ReadFor(ms);
    console_vt.FeedUtf8(console.TakeNew());
    pollfd p{caller, POLLIN, 0};
    while (poll(&p, 1, 0) == 1) {
      char buf[4096];
      const ssize_t n = read(caller, buf, sizeof buf);
      if (n <= 0) break;
      caller_vt.Feed(std::string_view(buf, static_cast<size_t>(n)));
    }
  }
  bool BothShow(const std::string& text) {
    const int64_t end = NowMs() + kPatienceMs;
    while (!console_vt.Contains(text) || !caller_vt.Contains(text)) {
      if (NowMs() >= end) return false;
      Pump(20);
    }
    return true;
  }
};

// Where rows 1-23 of the console and the caller's screen differ: the characters, and where the
// terminal has colours, the colours and blink too (a blank's foreground shows nothing).
std::vector<std::string> Differences(const VtermScreen& console, const VtermScreen& caller, bool colours) {
  std::vector<std::string> out;
  for (int row = 1; row <= 23; ++row)
    for (int col = 1; col <= 80; ++col) {
      const VtCell a = console.At(col, row), b = caller.At(col, row);
      const bool blank = b.ch == ' ';
      const bool same = a.ch == b.ch && (!colours || ((blank || (a.fg == b.fg && a.blink == b.blink)) && a.bg == b.bg));
      if (!same)
        out.push_back("cell " + std::to_string(col) + "," + std::to_string(row) + ": meant ch " + std::to_string(b.ch) +
                      " fg " + std::to_string(b.fg) + " bg " + std::to_string(b.bg) + ", console shows ch " +
                      std::to_string(a.ch) + " fg " + std::to_string(a.fg) + " bg " + std::to_string(a.bg));
    }
  return out;
}

// The two screens become the same (the prompt's animation moves on both; they meet between frames).
void ExpectSameScreen(ConsoleRun& run, bool colours) {
  std::vector<std::string> diff;
  for (const int64_t end = NowMs() + kPatienceMs; NowMs() < end; run.Pump(50)) {
    diff = Differences(run.console_vt, run.caller_vt, colours);
    if (diff.empty()) return;
  }
  std::string shown;
  for (size_t i = 0; i < diff.size() && i < 5; ++i) shown += diff[i] + "\n";
  ADD_FAILURE() << diff.size() << " cells differ\n"
                << shown << "console:\n"
                << run.console_vt.Render() << "\nmeant:\n"
                << run.caller_vt.Render();
}

struct TermCase {
  const char* term;
  bool colours;
};
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.term; }

class ConsoleTerminal : public ::testing::TestWithParam<TermCase> {};

TEST_P(ConsoleTerminal, DrawsTheScreenTheGameMeantWithNoPaddingAsText) {
  ConsoleRun run(GetParam().term, 25);
  ASSERT_GE(run.caller, 0);
  ASSERT_TRUE(run.BothShow("Version")) << run.console_vt.Render();
  ExpectSameScreen(run, GetParam().colours);
  EXPECT_TRUE(run.console_vt.Contains("Ada Lovelace")) << "the status rows\n" << run.console_vt.Render();
  // An update of the screen (the main menu over the title) as well as a whole one.
  ASSERT_EQ(write(run.caller, " ", 1), 1);
  ASSERT_TRUE(run.BothShow("Play Vellora")) << run.console_vt.Render();
  ExpectSameScreen(run, GetParam().colours);
  EXPECT_EQ(run.console.Output().find("$<"), std::string::npos) << "terminfo padding written as text";
  close(run.caller);
  run.caller = -1;
  EXPECT_EQ(run.console.WaitExit(kPatienceMs), 0);
}

INSTANTIATE_TEST_SUITE_P(BaseSet, ConsoleTerminal,
                         ::testing::Values(TermCase{"vt100", false}, TermCase{"vt220", false}, TermCase{"linux", true},
                                           TermCase{"screen", true}, TermCase{"xterm", true}, TermCase{"ansi", true}),
                         [](const auto& info) { return std::string(info.param.term); });

TEST(ConsoleTerminalSize, A24RowConsoleIsToldItIsTooSmall) {
  ConsoleRun run("xterm", 24);
  ASSERT_GE(run.caller, 0);
  const int64_t end = NowMs() + kPatienceMs;
  while (!run.caller_vt.Contains("Version") && NowMs() < end) run.Pump(20);
  run.Pump(300);
  EXPECT_TRUE(run.console_vt.Contains("Vellora needs a console of 80 x 25; this one is 80 x 24."))
      << run.console_vt.Render();
  EXPECT_FALSE(run.console_vt.Contains("Version")) << "a cut picture instead of the line";
  close(run.caller);
  run.caller = -1;
  EXPECT_EQ(run.console.WaitExit(kPatienceMs), 0);
}

}  // namespace
