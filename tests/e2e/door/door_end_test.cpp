// The real vellora under a pseudo-terminal: how it ends on a signal or a bad start, and what it
// leaves on the terminal. F9 is in tests/e2e/platform with the other sysop keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace {

const std::string kBin = std::string(VELLORA_BIN_DIR) + "/vellora";

struct Door {
  TempDir dir;
  PtyRunner run;

  // Starts a local logon and waits for the version line's pause prompt.
  void StartLocal(const std::vector<std::string>& more_args = {}) {
    dir.Write("door.cfg", "GAP\r\n" + dir.path() + "/\r\nTest Board\r\nSysop\r\n0\r\n");
    std::string error;
    std::vector<std::string> args = {"door.cfg", "/L"};
    args.insert(args.end(), more_args.begin(), more_args.end());
    ASSERT_TRUE(run.Start({.path = kBin, .args = args, .cwd = dir.path(), .env = PtyRunner::BaseEnv()}, &error))
        << error;
    ASSERT_TRUE(run.ReadUntil("enter your name", 5000)) << run.Output();
    run.Write("Tess Tester\r");
    ASSERT_TRUE(run.ReadUntil("v1.4", 5000)) << run.Output();
  }
};

TEST(DoorEnd, SignalsEndTheDoorInOrderAndPutTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    Door door;
    door.StartLocal();
    door.run.Kill(sig);
    const auto code = door.run.WaitExit(8000);
    ASSERT_TRUE(code.has_value()) << "still running after signal " << sig;
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(SameModes(door.run.ModesNow(), door.run.ModesAtStart()));
    EXPECT_NE(door.run.Output().find("Thanks for playing Vellora!"), std::string::npos);
    VtermScreen vt;
    vt.FeedUtf8(door.run.Output());
    EXPECT_FALSE(vt.AltScreenUsed()) << "drawn on the alternate screen";
    EXPECT_TRUE(vt.CursorVisible());
  }
}

// A FIFO as the log with nobody reading it, or a reader that takes nothing more: the door starts
// (its open does not wait for a reader), and a signal still ends it (its closing lines do not wait
// for room in the pipe).
TEST(DoorEnd, AFifoLogNobodyReadsHoldsNothingUp) {
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "a reader that takes nothing" : "no reader");
    Door door;
    const std::string fifo = door.dir.path() + "/log.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int read_end = -1, write_end = -1;
    if (reader) {
      // The pipe is full before the door starts: its first line cannot go.
      read_end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      write_end = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(read_end, 0);
      ASSERT_GE(write_end, 0);
      const std::string fill(4096, 'x');
      while (::write(write_end, fill.data(), fill.size()) > 0) {
      }
    }
    door.StartLocal({"--log=" + fifo});
    door.run.Kill(SIGTERM);
    const auto code = door.run.WaitExit(8000);
    ASSERT_TRUE(code.has_value()) << "still running after SIGTERM";
    EXPECT_EQ(*code, 0);
    if (reader) {
      ::close(read_end);
      ::close(write_end);
    }
  }
}

TEST(DoorEnd, ConfigurationErrorsShowTheirMessageAndEndWithZero) {
  TempDir dir;
  dir.Write("bad.cfg", "GAP\r\n\r\nB\r\nS\r\nfast\r\n");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "Config file name not specified on command line!"},
      {{"missing.cfg"}, "Unable to open file 'missing.cfg'!"},
      {{"bad.cfg"}, "Error in configuration file 'bad.cfg'!"},
  };
  for (const auto& c : cases) {
    PtyRunner run;
    std::string error;
    ASSERT_TRUE(run.Start({.path = kBin, .args = c.args, .cwd = dir.path(), .env = PtyRunner::BaseEnv()}, &error));
    const auto code = run.WaitExit(8000);
    ASSERT_TRUE(code.has_value()) << c.message;
    EXPECT_EQ(*code, 0);
    EXPECT_NE(run.Output().find(c.message), std::string::npos) << run.Output();
    EXPECT_TRUE(SameModes(run.ModesNow(), run.ModesAtStart()));
  }
}

TEST(DoorEnd, HelpAndVersionFollowGnuConventions) {
  for (const char* arg : {"--help", "--version"}) {
    PtyRunner run;
    std::string error;
    ASSERT_TRUE(run.Start({.path = kBin, .args = {arg}, .cwd = "", .env = PtyRunner::BaseEnv()}, &error));
    const auto code = run.WaitExit(5000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_NE(run.Output().find(std::string(arg) == "--help" ? "--line=LINE" : "vellora 1.4"), std::string::npos);
  }
}

}  // namespace
