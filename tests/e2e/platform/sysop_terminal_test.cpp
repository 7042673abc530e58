// The real door on a pseudo-terminal as the sysop's terminal: local logon, the sysop's keys (F9
// ending it among them; the signals are in tests/e2e/door), a start in the background of a shell,
// and the terminal handed back exactly as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/pty_runner.h"
#include "tests/support/vterm_screen.h"

namespace {

namespace fs = std::filesystem;

const std::string kF9 = "\x1b[20~";
const std::string kAltD = "\x1b" "d";

class DoorOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vl_e2e_plat_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "door.cfg", std::ios::binary) << "GAP\r\n" << dir_.string() << "/\r\nBoard\r\nSysop\r\n0\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  enum class Job { kForeground, kBackground, kBackgroundIgnoringTtou };
  void Start(std::vector<std::string> extra_env = {}, Job job = Job::kForeground) {
    const std::string bin = std::string(VELLORA_BIN_DIR) + "/vellora";
    ASSERT_TRUE(fs::exists(bin)) << bin << " is not built";
    PtyOptions options;
    options.path = bin;
    options.args = {"door.cfg", "/L"};
    options.cwd = dir_.string();
    options.env = PtyRunner::BaseEnv();
    options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
    options.background = job != Job::kForeground;
    options.ignore_sigttou = job == Job::kBackgroundIgnoringTtou;
    std::string error;
    ASSERT_TRUE(run_.Start(options, &error)) << error;
  }
  // Reads until the sysop's screen shows `text` (ASCII) somewhere.
  bool ScreenShows(std::string_view text, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      run_.ReadFor(50);
      vt_.FeedUtf8(run_.TakeNew());
      if (vt_.Contains(text)) return true;
      if (!run_.Running()) break;
    }
    vt_.FeedUtf8(run_.TakeNew());
    return vt_.Contains(text);
  }
  void LogOn() {
    ASSERT_TRUE(ScreenShows("Please enter your name", 10000)) << vt_.Render();
    ASSERT_TRUE(run_.Write("Sysop Tester\r"));
    // The sysop-only lines ("Total Players in DataBase", ...) are overdrawn by the title before
    // the door first waits, so the glass never holds them; the title's version line waits for a key.
    ASSERT_TRUE(ScreenShows("Version :", 10000)) << vt_.Render();
    EXPECT_TRUE(vt_.Contains("Sysop Tester")) << "status line\n" << vt_.Render();
  }
  void ExpectEndedCleanly() {
    const std::optional<int> code = run_.WaitExit(10000);
    ASSERT_TRUE(code.has_value()) << "still running\n" << vt_.Render();
    EXPECT_EQ(*code, 0);
    vt_.FeedUtf8(run_.TakeNew());
    EXPECT_TRUE(SameModes(run_.ModesAtStart(), run_.ModesNow())) << "the terminal was not put back";
    EXPECT_FALSE(vt_.AltScreenUsed()) << "drawn on the alternate screen";
    EXPECT_TRUE(vt_.CursorVisible());
  }

  fs::path dir_;
  PtyRunner run_;
  VtermScreen vt_;
};

}  // namespace

TEST_F(DoorOnPty, F9EndsTheDoorAndTheTerminalIsPutBack) {
  Start();
  LogOn();
  ASSERT_TRUE(run_.Write(kF9));
  ExpectEndedCleanly();
  EXPECT_EQ(run_.Output().find("\x1b[?1049h"), std::string::npos);
  // What the door showed last is still there to read, with the prompt's line below it.
  EXPECT_TRUE(vt_.Contains("Version :")) << vt_.Render();
  for (int row = vt_.CursorRow(); row <= vt_.rows(); ++row)
    EXPECT_EQ(vt_.RowText(row), std::string(80, ' ')) << "row " << row << "\n" << vt_.Render();
  EXPECT_EQ(vt_.CursorCol(), 1);
}

TEST_F(DoorOnPty, AltDRunsTheShellAndTheDoorCarriesOn) {
  const fs::path shell = dir_ / "command.sh";
  const fs::path mark = dir_ / "shell-ran";
  std::ofstream(shell) << "#!/bin/sh\necho shell-was-here > '" << mark.string() << "'\n";
  fs::permissions(shell, fs::perms::owner_all);
  Start({"COMSPEC=" + shell.string()});
  LogOn();
  run_.ReadFor(300);
  ASSERT_TRUE(run_.Write(kAltD));
  for (int i = 0; i < 100 && !fs::exists(mark); ++i) run_.ReadFor(50);
  EXPECT_TRUE(fs::exists(mark)) << vt_.Render();
  run_.ReadFor(300);
  EXPECT_TRUE(run_.Running()) << "the door did not come back from the shell";
  ASSERT_TRUE(run_.Write(kF9));
  ExpectEndedCleanly();
}

// `vellora door.cfg /L &` from a shell: the door must not change the modes of, or draw on, the
// terminal the shell is using; it waits, stopped, until `fg` hands it the terminal, then plays.
TEST_F(DoorOnPty, StartedInTheBackgroundItWaitsForTheTerminalAndLeavesItAsItWas) {
  Start({}, Job::kBackground);
  const std::optional<int> stopped = run_.WaitStopped(10000);
  run_.ReadFor(100);
  EXPECT_TRUE(SameModes(run_.ModesAtStart(), run_.ModesNow())) << "the shell's terminal was changed";
  EXPECT_EQ(run_.Output(), "") << "drawn on the shell's terminal";
  ASSERT_TRUE(stopped.has_value()) << "the door did not wait for the terminal";

  ASSERT_TRUE(run_.Foreground());
  LogOn();
  ASSERT_TRUE(run_.Write(kF9));
  ExpectEndedCleanly();
}

// A background door that can never be handed the terminal (it ignores SIGTTOU, so the kernel
// would let it change the modes) runs without a local console: a local logon then has no sysop
// to ask and ends, and the shell's terminal is untouched: with no console, the door's reason goes
// out as plain lines on standard error, as any background program's would, and nothing is drawn.
TEST_F(DoorOnPty, InTheBackgroundIgnoringTtouItLeavesTheTerminalAlone) {
  Start({}, Job::kBackgroundIgnoringTtou);
  const std::optional<int> code = run_.WaitExit(10000);
  EXPECT_TRUE(SameModes(run_.ModesAtStart(), run_.ModesNow())) << "the shell's terminal was changed";
  EXPECT_EQ(run_.Output(), "vellora: Local Logon\r\nvellora: ERROR: A local logon needs the local keyboard!\r\n")
      << "drawn on the shell's terminal";
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0);
}
