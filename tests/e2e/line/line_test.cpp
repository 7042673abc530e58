// The real vellora with the caller on a real line: a pseudo-terminal as the modem tty, a socket
// handed over as fd:N, a TCP connection to a loopback listener, and standard input and output.
// The sysop's terminal is a pty of its own; the caller's screen is read through libvterm.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "records/game_state_record.h"
#include "records/player_record.h"
#include "tests/support/loopback.h"
#include "tests/support/pty_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

extern char** environ;

namespace {

const std::string kBin = std::string(VELLORA_BIN_DIR) + "/vellora";

// How long any one step may take. Generous, because the suite runs beside others on a loaded
// machine (and under the sanitizers); a working door answers in milliseconds.
constexpr int kPatienceMs = 20000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A DOOR.SYS as a board writes it for a caller on COM1 at `rate`.
std::string DoorSys(int rate) {
  const std::string r = std::to_string(rate);
  std::vector<std::string> lines = {"COM1:", r, "8", "1", r, "Y", "Y", "Y", "Y", "Carla Caller", "Tulsa, OK",
                                    "555-0100", "555-0100", "PASSWORD", "20", "3", "12/20/26", "3600", "60", "GR",
                                    "25", "N", "", "", "", "", "", "", "", "", "", "", "", "", "", "carla", "00:00",
                                    "Y"};
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The caller's end of the line.
struct Caller {
  int fd = -1;
  std::string got;
  VtermScreen vt;
  PtyRunner* sysop = nullptr;  // read alongside, or the door would block on a full sysop terminal

  ~Caller() { HangUp(); }
  void HangUp() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // Reads for up to `ms`, or until `needle` has arrived (empty: read the whole time).
  bool ReadUntil(const std::string& needle, int ms) {
    const int64_t end = NowMs() + ms;
    for (;;) {
      if (!needle.empty() && got.find(needle) != std::string::npos) return true;
      const int64_t left = end - NowMs();
      if (left <= 0 || fd < 0) return needle.empty();
      if (sysop) sysop->ReadFor(1);
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 20))) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return needle.empty() ? true : got.find(needle) != std::string::npos;
      got.append(buf, static_cast<size_t>(n));
      vt.Feed(std::string_view(buf, static_cast<size_t>(n)));
    }
  }
  size_t ReadFor(int ms) {
    const size_t before = got.size();
    ReadUntil("", ms);
    return got.size() - before;
  }
  // Reads until `done` holds, up to `ms`; whether it came to hold.
  template <typename Done>
  bool ReadUntilTrue(Done done, int ms) {
    const int64_t end = NowMs() + ms;
    while (!done()) {
      if (NowMs() >= end || fd < 0) return done();
      ReadFor(20);
    }
    return true;
  }
  // Reads until the caller's screen shows `text`.
  bool ReadUntilShown(const std::string& text, int ms) {
    return ReadUntilTrue([&] { return vt.Contains(text); }, ms);
  }
  // Reads until nothing has come for `quiet_ms`, up to `ms` in all; whether the line fell quiet.
  bool ReadUntilQuiet(int quiet_ms, int ms) {
    const int64_t end = NowMs() + ms;
    while (NowMs() < end) {
      const int step = static_cast<int>(std::min<int64_t>(quiet_ms, end - NowMs()));
      if (ReadFor(step) == 0 && step == quiet_ms) return true;
    }
    return false;
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
};

// The door with its sysop on a pty, or (stdio) with no sysop terminal at all.
struct RemoteDoor {
  TempDir dir;
  PtyRunner sysop;
  Caller caller;
  pid_t stdio_pid = -1;
  int listener = -1;

  explicit RemoteDoor(int rate = 14400) {
    dir.Write("door.cfg", "GAP\r\n" + dir.path() + "/\r\nTest Board\r\nSysop\r\n0\r\n");
    dir.Write("DOOR.SYS", DoorSys(rate));
  }
  ~RemoteDoor() {
    if (stdio_pid > 0) {
      kill(stdio_pid, SIGKILL);
      waitpid(stdio_pid, nullptr, 0);
    }
    if (listener >= 0) close(listener);
  }

  std::vector<std::string> Env() const {
    std::vector<std::string> env = PtyRunner::BaseEnv();
    env.push_back("COMSPEC=" + dir.path() + "/shell.sh");
    return env;
  }
  void StartSysop(const std::string& line) {
    caller.sysop = &sysop;
    std::string error;
    ASSERT_TRUE(sysop.Start({.path = kBin, .args = {"door.cfg", "--line=" + line, "--seed=7"}, .cwd = dir.path(), .env = Env()},
                            &error))
        << error;
  }

  void StartOnPty() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    caller.fd = master;
    // The caller's side of a pty must not echo or translate either. Set before the door starts:
    // the modes are shared with the door's side, and the door's own setup must be the last word.
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    StartSysop(ptsname(master));
  }
  void StartOnSocket(int* door_fd_out = nullptr) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fcntl(sv[0], F_SETFD, FD_CLOEXEC);  // the board's end stays with the board
    caller.fd = sv[0];
    if (door_fd_out) *door_fd_out = sv[1];
    StartSysop("fd:" + std::to_string(sv[1]));
    close(sv[1]);
  }
  void StartOnTcp() {
    int port = 0;
    listener = ListenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    StartSysop("tcp:127.0.0.1:" + std::to_string(port));
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, kPatienceMs), 1) << "the door never connected\n" << sysop.Output();
    caller.fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(caller.fd, 0);
  }
  // --line=stdio: the caller's socket is the door's standard input and output; no terminal.
  void StartOnStdio() {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    caller.fd = sv[0];
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
    posix_spawn_file_actions_adddup2(&fa, sv[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const std::string cfg = dir.path() + "/door.cfg";
    std::vector<std::string> env_s = Env();
    std::vector<char*> env;
    for (std::string& e : env_s) env.push_back(e.data());
    env.push_back(nullptr);
    std::string a0 = kBin, a1 = cfg, a2 = "--line=stdio", a3 = "--seed=7";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    ASSERT_EQ(posix_spawn(&stdio_pid, kBin.c_str(), &fa, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(sv[1]);
  }
  std::optional<int> WaitExit(int ms) {
    if (stdio_pid <= 0) return sysop.WaitExit(ms);
    const int64_t end = NowMs() + ms;
    for (;;) {
      int status = 0;
      if (waitpid(stdio_pid, &status, WNOHANG) == stdio_pid) {
        stdio_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (NowMs() >= end) return std::nullopt;
      caller.ReadFor(20);
    }
  }
};

enum class Kind { kPty, kSocket, kTcp, kStdio };

void Start(RemoteDoor& door, Kind kind) {
  switch (kind) {
    case Kind::kPty: door.StartOnPty(); break;
    case Kind::kSocket: door.StartOnSocket(); break;
    case Kind::kTcp: door.StartOnTcp(); break;
    case Kind::kStdio: door.StartOnStdio(); break;
  }
}

// Ends the door the way its line allows: F9 at the sysop's keyboard, or (stdio) the caller hangs up.
void EndDoor(RemoteDoor& door, Kind kind) {
  if (kind == Kind::kStdio) {
    door.caller.HangUp();
  } else {
    door.sysop.Write("\x1b[20~");
    EXPECT_TRUE(door.caller.ReadUntil("Thanks for playing Vellora!", kPatienceMs)) << door.caller.got;
  }
  const auto code = door.WaitExit(kPatienceMs);
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0);
}

class EveryLine : public ::testing::TestWithParam<Kind> {};

TEST_P(EveryLine, TheCallerSeesTheTitleAndTheirKeysDriveTheDoor) {
  RemoteDoor door;
  Start(door, GetParam());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(door.caller.ReadUntil("v1.4", kPatienceMs)) << door.caller.got << "\n" << door.sysop.Output();
  EXPECT_TRUE(door.caller.ReadUntilShown("The Ultimate in Online Slot Machines!", kPatienceMs))
      << door.caller.vt.Render();
  EXPECT_TRUE(door.caller.ReadUntilShown("Version", kPatienceMs)) << door.caller.vt.Render();
  door.caller.Send("\r");
  ASSERT_TRUE(door.caller.ReadUntil("Play Vellora", kPatienceMs)) << door.caller.vt.Render();
  EXPECT_TRUE(door.caller.ReadUntilShown("Quit Vellora", kPatienceMs)) << door.caller.vt.Render();
  EndDoor(door, GetParam());
}

TEST_P(EveryLine, ACallerWhoHangsUpEndsTheDoorWithCodeZero) {
  RemoteDoor door;
  Start(door, GetParam());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(door.caller.ReadUntil("v1.4", kPatienceMs)) << door.sysop.Output();
  door.caller.HangUp();
  // Noticed at the next wait: well before the first idle period (61 s) could end anything.
  const auto code = door.WaitExit(2 * kPatienceMs);
  ASSERT_TRUE(code.has_value()) << "the door did not notice the hang-up";
  EXPECT_EQ(*code, 0);
}

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  static const char* const kNames[] = {"pty", "fd", "tcp", "stdio"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Lines, EveryLine, ::testing::Values(Kind::kPty, Kind::kSocket, Kind::kTcp, Kind::kStdio),
                         KindName);

TEST(Play, TheCallerSpinsThenHangsUpAndTheSpinIsStored) {
  RemoteDoor door;
  door.StartOnSocket();
  ASSERT_TRUE(door.caller.ReadUntil("v1.4", kPatienceMs)) << door.sysop.Output();
  door.caller.Send("\r");
  ASSERT_TRUE(door.caller.ReadUntil("Play Vellora", kPatienceMs));
  door.caller.Send("P");
  ASSERT_TRUE(door.caller.ReadUntil("MAXIMUM bet", kPatienceMs)) << door.caller.vt.Render();
  door.caller.Send("x");
  ASSERT_TRUE(door.caller.ReadUntil("Change Bet", kPatienceMs)) << door.caller.vt.Render();
  door.caller.Send("B100\r");  // typed ahead: the keys wait in the ring for their prompt
  ASSERT_TRUE(door.caller.ReadUntilShown("$ 100", kPatienceMs)) << "the new bet is shown\n" << door.caller.vt.Render();
  door.caller.got.clear();
  door.caller.Send("S");
  ASSERT_TRUE(door.caller.ReadUntil("100,000", kPatienceMs)) << "the jackpot grows with the spin\n" << door.caller.vt.Render();
  door.caller.ReadUntilQuiet(1000, kPatienceMs);  // the reels, any win lights: the door waits for a key
  door.caller.HangUp();
  const auto code = door.WaitExit(kPatienceMs);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  // The spin's rise is stored when the spin is decided, so the hang-up keeps it.
  const std::string stats = door.dir.Read("Stats.Dat");
  ASSERT_GE(stats.size(), kGameStateSize);
  EXPECT_EQ(DecodeGameState(reinterpret_cast<const uint8_t*>(stats.data())).Jackpot, kDefaultJackpot + 50000);
  const std::string players = door.dir.Read("Vellora.Dat");
  ASSERT_GE(players.size(), kPlayerRecordSize);
  const PlayerRecord carla = DecodePlayerRecord(reinterpret_cast<const uint8_t*>(players.data()));
  EXPECT_EQ(carla.Name, "Carla Caller");
  EXPECT_NE(carla.Cash, 1000) << "the spin's win or loss is stored";
}

TEST(Flow, XoffHoldsOutputXonResumesAndNeitherReachesTheGame) {
  RemoteDoor door;
  door.StartOnSocket();
  ASSERT_TRUE(door.caller.ReadUntil("PAUSE", kPatienceMs)) << door.sysop.Output();
  // The prompt animates every tenth of a second, so without a hold the line never falls quiet for
  // long. What the door had handed over before it read the XOFF still arrives: the test waits for
  // the quiet instead of assuming how soon it begins.
  const auto more_than = [&door](size_t mark) { return [&door, mark] { return door.caller.got.size() > mark; }; };
  EXPECT_TRUE(door.caller.ReadUntilTrue(more_than(door.caller.got.size()), kPatienceMs)) << "the pause prompt animates";
  door.caller.Send("\x13");
  EXPECT_TRUE(door.caller.ReadUntilQuiet(1500, kPatienceMs)) << "XOFF holds the output";
  door.caller.Send("\x11");
  EXPECT_TRUE(door.caller.ReadUntilTrue(more_than(door.caller.got.size()), kPatienceMs)) << "XON resumes it";
  door.caller.ReadFor(300);
  EXPECT_EQ(door.caller.got.find("Play Vellora"), std::string::npos) << "XON and XOFF are no keys";
  door.caller.Send("\x13");
  EXPECT_TRUE(door.caller.ReadUntilQuiet(1500, kPatienceMs)) << "XOFF holds the output again";
  door.caller.Send("x");  // any other byte resumes, and is the caller's key
  ASSERT_TRUE(door.caller.ReadUntil("Play Vellora", kPatienceMs)) << door.caller.vt.Render();
  EndDoor(door, Kind::kSocket);
}

TEST(Safety, OverStdioTheBytesOfSysopKeysAreOnlyTheCallersInput) {
  RemoteDoor door;
  door.dir.Write("shell.sh", "#!/bin/sh\ntouch shell-ran\n");
  chmod((door.dir.path() + "/shell.sh").c_str(), 0755);
  door.StartOnStdio();
  ASSERT_TRUE(door.caller.ReadUntil("PAUSE", kPatienceMs));
  // F10, Alt+D, F9 as terminals send them, and as the PC keyboard gives them.
  door.caller.Send("\x1b[21~\x1b" "d\x1b[20~");
  door.caller.Send(std::string("\x00\x44\x00\x20\x00\x43", 6));
  door.caller.ReadFor(1500);
  EXPECT_FALSE(door.WaitExit(0).has_value()) << "F9's bytes did not end the door";
  EXPECT_EQ(door.caller.got.find("Chat Mode"), std::string::npos);
  EXPECT_EQ(door.caller.got.find("dropped to DOS"), std::string::npos);
  EXPECT_FALSE(door.dir.Exists("shell-ran"));
  EXPECT_EQ(door.caller.got.find("Thanks for playing"), std::string::npos);
  EndDoor(door, Kind::kStdio);
}

TEST(Safety, WhatTheCallerTypesInAChatReachesTheSysopOnlyAsText) {
  RemoteDoor door;
  door.StartOnSocket();
  ASSERT_TRUE(door.caller.ReadUntil("PAUSE", kPatienceMs)) << door.sysop.Output();
  door.sysop.Write("\x1b[21~");  // F10 at the sysop's keyboard
  ASSERT_TRUE(door.caller.ReadUntil(" Chat Mode ", kPatienceMs)) << door.caller.got;
  door.caller.ReadFor(300);
  const size_t mark = door.sysop.Output().size();
  // A title change, a device query and a screen reset, as a hostile terminal would send them.
  door.caller.Send("\x1b]2;PWNED\x07\x1b[6n\x1b" "c" "hello");
  door.caller.ReadUntilTrue([&] { return door.sysop.Output().find("hello", mark) != std::string::npos; }, kPatienceMs);
  const std::string shown = door.sysop.Output().substr(mark);
  EXPECT_EQ(shown.find("\x1b]2;PWNED"), std::string::npos) << "no raw escape reaches the sysop's terminal";
  EXPECT_EQ(shown.find("\x1b" "c"), std::string::npos);
  EXPECT_NE(shown.find("PWNED"), std::string::npos) << "the text itself is shown";
  EXPECT_NE(shown.find("\u2190"), std::string::npos) << "ESC is drawn as its glyph";
  door.sysop.Write("\x1b");  // ESC ends the chat
  // A lone ESC is told from the start of a key's sequence by the pause after it: F9 follows only
  // once the chat has ended and the screen from before is back.
  EXPECT_TRUE(door.caller.ReadUntilTrue([&] { return !door.caller.vt.Contains("Chat Mode"); }, kPatienceMs))
      << door.caller.vt.Render();
  EndDoor(door, Kind::kSocket);
}

TEST(Safety, TheSysopsShellNeverInheritsTheCallersLine) {
  for (Kind kind : {Kind::kSocket, Kind::kTcp, Kind::kPty}) {
    SCOPED_TRACE(static_cast<int>(kind));
    RemoteDoor door;
    door.dir.Write("shell.sh", "#!/bin/sh\nls -l /proc/$$/fd > shell-fds.tmp && mv shell-fds.tmp shell-fds.txt\n");
    chmod((door.dir.path() + "/shell.sh").c_str(), 0755);
    Start(door, kind);
    ASSERT_TRUE(door.caller.ReadUntil("PAUSE", kPatienceMs)) << door.sysop.Output();
    door.sysop.Write("\x1b" "d");  // Alt+D at the sysop's keyboard
    ASSERT_TRUE(door.caller.ReadUntil("Your sysop has dropped to DOS.....", kPatienceMs)) << door.caller.got;
    // Written whole, then renamed into place by the shell.
    door.caller.ReadUntilTrue([&] { return door.dir.Exists("shell-fds.txt"); }, kPatienceMs);
    const std::string fds = door.dir.Read("shell-fds.txt");
    ASSERT_FALSE(fds.empty()) << "the shell did not run\n" << door.sysop.Output();
    EXPECT_EQ(fds.find("socket:"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("ptmx"), std::string::npos) << fds;
    // Only the sysop's own terminal, on 0, 1 and 2.
    size_t pts = 0;
    for (size_t at = fds.find("/dev/pts/"); at != std::string::npos; at = fds.find("/dev/pts/", at + 1)) ++pts;
    EXPECT_LE(pts, 3u) << fds;
    // F9 is typed once the door is back from the shell: the screen from before it is sent again.
    EXPECT_TRUE(door.caller.ReadUntilTrue([&] { return !door.caller.vt.Contains("dropped to DOS"); }, kPatienceMs))
        << door.caller.vt.Render();
    EndDoor(door, kind);
  }
}

// The caller stops reading at the animated pause (a connection that vanished without a hang-up):
// the kernel's buffer fills, then the door's own queue. The door still serves the sysop's F9 and
// SIGTERM at once, and notices the caller hanging up; none of them waits out the send budget.
enum class Ending { kF9, kSigterm, kHangUp };

class StalledLine : public ::testing::TestWithParam<Ending> {};

TEST_P(StalledLine, TheDoorStillEndsAtOnce) {
  RemoteDoor door;
  door.StartOnSocket();
  ASSERT_TRUE(door.caller.ReadUntil("PAUSE", kPatienceMs)) << door.sysop.Output();
  // Wait until the caller's side holds no more: the door's kernel buffer is full.
  int held = -1;
  const int64_t give_up = NowMs() + kPatienceMs;
  for (int quiet = 0; quiet < 15 && NowMs() < give_up;) {
    door.sysop.ReadFor(100);
    int now = 0;
    ASSERT_EQ(ioctl(door.caller.fd, FIONREAD, &now), 0);
    quiet = now == held ? quiet + 1 : 0;
    held = now;
  }
  // F9 waits long enough for the door's own queue to pass its bound (frames of the pause, about
  // 430 bytes a second), so the wait of a full queue is the one it ends.
  const int64_t stall_ms = GetParam() == Ending::kF9 ? 12000 : 2000;
  for (const int64_t end = NowMs() + stall_ms; NowMs() < end;) door.sysop.ReadFor(50);
  ASSERT_FALSE(door.WaitExit(0).has_value()) << "the door ended by itself";
  const int64_t t0 = NowMs();
  switch (GetParam()) {
    case Ending::kF9: door.sysop.Write("\x1b[20~"); break;
    case Ending::kSigterm: door.sysop.Kill(SIGTERM); break;
    case Ending::kHangUp: door.caller.HangUp(); break;
  }
  std::optional<int> code;
  while (!code && NowMs() - t0 < kPatienceMs) code = door.sysop.WaitExit(50);
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0);
  // On an idle machine this is about 2 s (the goodbye's pause); the bound leaves room for a
  // loaded one, and is far below the two minutes of the send budget.
  EXPECT_LT(NowMs() - t0, 10000);
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
  static const char* const kNames[] = {"f9", "sigterm", "hangup"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, StalledLine, ::testing::Values(Ending::kF9, Ending::kSigterm, Ending::kHangUp),
                         EndingName);

}  // namespace
