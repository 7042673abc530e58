// A caller on a real telnet client: a small board accepts the client's loopback connection,
// writes DOOR32.SYS with the socket's descriptor and starts vellora on it, as boards that pass a
// socket handle do. The client runs in a pseudo-terminal whose screen is read by libvterm.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "records/game_state_record.h"
#include "tests/e2e/board/board_support.h"
#include "tests/support/loopback.h"
#include "tests/support/pty_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace {

const std::string& kDoor = board::kDoorBin;
const char* const kTelnet = "/usr/bin/telnet";
constexpr int kPatienceMs = 20000;
// The descriptor the board hands the caller's socket over on.
constexpr int kHandle = 5;

using board::NowMs;
using board::ReadFile;

// The caller: inetutils telnet on a pty, its screen through libvterm.
struct TelnetCaller {
  PtyRunner client;
  VtermScreen vt;
  std::string raw;  // everything the client showed

  void Pump(int ms) {
    client.ReadFor(ms);
    const std::string got = client.TakeNew();
    raw += got;
    vt.Feed(got);
  }
  bool Shows(const std::string& text, int ms = kPatienceMs) {
    const int64_t end = NowMs() + ms;
    while (!vt.Contains(text)) {
      if (NowMs() >= end) return false;
      Pump(20);
    }
    return true;
  }
  // Reads until nothing new has come for `quiet_ms`.
  void Settle(int quiet_ms = 400) {
    const int64_t end = NowMs() + kPatienceMs;
    for (size_t before = raw.size(); NowMs() < end; before = raw.size()) {
      Pump(quiet_ms);
      if (raw.size() == before) return;
    }
  }
  void Type(const std::string& keys) { ASSERT_TRUE(client.Write(keys)); }
};

// The door started by the board: the socket on kHandle, no console (a session of its own),
// standard error kept in a file.
pid_t StartDoor(const std::string& dir, int socket_fd) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, socket_fd, kHandle);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, (dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string a0 = kDoor, a1 = "door.cfg", a2 = "--seed=7", a3 = "--charset=cp437";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  std::vector<std::string> env_s = PtyRunner::BaseEnv();
  std::vector<char*> env;
  for (std::string& e : env_s) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, kDoor.c_str(), &fa, &attr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return pid;
}

std::optional<int> WaitExit(pid_t pid, TelnetCaller& caller, int ms) {
  const int64_t end = NowMs() + ms;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (NowMs() >= end) return std::nullopt;
    caller.Pump(20);
  }
}

TEST(TelnetCaller, PlaysInCharacterModeOnADoor32SocketAndSeesTheConnectionClose) {
  if (access(kTelnet, X_OK) != 0) GTEST_SKIP() << "inetutils-telnet is not installed";
  TempDir dir;
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);

  TelnetCaller caller;
  std::string error;
  ASSERT_TRUE(caller.client.Start({.path = kTelnet, .args = {"127.0.0.1", std::to_string(port)},
                                   .cwd = dir.path(), .env = PtyRunner::BaseEnv()},
                                  &error))
      << error;
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, kPatienceMs), 1) << "the client never connected\n" << caller.client.Output();
  const int sock = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(sock, 0);

  // The board's files: DOOR32.SYS with the socket's handle, the name on line 6.
  dir.Write("door.cfg", "DOOR32\r\n" + dir.path() + "/\r\nTest Board\r\nSysop\r\n0\r\n");
  dir.Write("door32.sys", "2\r\n" + std::to_string(kHandle) +
                              "\r\n38400\r\nTest Board\r\n12\r\nAda Lovelace\r\nada\r\n10\r\n45\r\n1\r\n1\r\n");
  const pid_t door = StartDoor(dir.path(), sock);
  close(sock);  // the board's copy: the door holds the call now
  ASSERT_GT(door, 0);

  // The title, whose pause arrow keys do not end.
  ASSERT_TRUE(caller.Shows("Version")) << caller.vt.Render();
  caller.Type("\x1b[A\x1b[B");
  caller.Pump(600);  // the pause animates, so it never falls quiet: a while is all there is to give
  EXPECT_FALSE(caller.vt.Contains("Play Vellora")) << "an arrow ended the pause";
  // One key, no Enter: the client is in character mode, and the door echoes.
  const termios modes = caller.client.ModesNow();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u) << "the client is still in line mode";
  caller.Type(" ");
  ASSERT_TRUE(caller.Shows("Play Vellora")) << caller.vt.Render();

  // Right is ESC [ C, the main menu's C (payoff chart): it must open nothing, so P plays.
  caller.Type("\x1b[C\x1bOC\x1b[B");
  caller.Settle();
  caller.Type("P");
  ASSERT_TRUE(caller.Shows("MAXIMUM bet")) << caller.vt.Render();
  caller.Type(" ");
  ASSERT_TRUE(caller.Shows("Current Bet")) << caller.vt.Render();
  EXPECT_TRUE(caller.Shows("Ada Lovelace")) << "the name from line 6\n" << caller.vt.Render();

  // Down is ESC [ B, the machine's B: it must not open the bet field, so S asks for a bet.
  caller.Type("\x1b[B");
  caller.Settle();
  caller.Type("S");
  ASSERT_TRUE(caller.Shows("BET FIRST")) << caller.vt.Render();
  caller.Settle();

  // A bet of "509", DEL, Enter is 50, and the field shows what it keeps.
  caller.Type("B");
  caller.Settle();
  caller.Type("509\x7f\r");
  const auto bet_shown = [&] { return caller.vt.RowText(16).find("$ 50 ") != std::string::npos; };
  for (const int64_t end = NowMs() + kPatienceMs; !bet_shown() && NowMs() < end;) caller.Pump(20);
  EXPECT_TRUE(bet_shown()) << caller.vt.Render();
  EXPECT_EQ(caller.vt.RowText(16).find("509"), std::string::npos) << caller.vt.Render();
  caller.Type("S");
  caller.Settle(1500);  // the reels turn, perhaps the lights
  caller.Type("Q");
  ASSERT_TRUE(caller.Shows("Quit to BBS")) << caller.vt.Render();
  caller.Type("Q");

  const std::optional<int> code = WaitExit(door, caller, kPatienceMs);
  ASSERT_TRUE(code.has_value()) << "the door is still running";
  EXPECT_EQ(*code, 0) << ReadFile(dir.path() + "/stderr");
  EXPECT_TRUE(caller.client.ReadUntil("Connection closed by foreign host", kPatienceMs)) << caller.client.Output();
  const std::optional<int> client_code = caller.client.WaitExit(kPatienceMs);
  EXPECT_TRUE(client_code.has_value()) << "the client did not see the connection close";
  caller.Pump(0);

  // No protocol byte reached the caller's screen: a stray IAC shows as 0xFF (a y with diaeresis).
  EXPECT_EQ(caller.raw.find('\xFF'), std::string::npos);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(caller.vt.RowText(row).find('\x98'), std::string::npos) << row;
  // The spin happened: it raised the stored jackpot by 50,000 or paid it.
  const std::string stats = dir.Read("Stats.Dat");
  ASSERT_GE(stats.size(), kGameStateSize);
  EXPECT_NE(DecodeGameState(reinterpret_cast<const uint8_t*>(stats.data())).Jackpot, kDefaultJackpot);
  // The sysop's lines went to standard error, and none of them is an error.
  const std::string err = ReadFile(dir.path() + "/stderr");
  EXPECT_NE(err.find("vellora: Comport"), std::string::npos) << err;
  EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
}

}  // namespace
