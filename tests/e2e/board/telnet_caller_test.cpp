// A caller on a real telnet client: a small board accepts the client's loopback connection,
// writes DOOR32.SYS with the socket's descriptor and starts vellora on it with the README's
// command line, as boards that pass their telnet socket do. The client runs in a pseudo-terminal
// whose screen is read by libvterm.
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

#include "game/outcomes.h"
#include "game/random.h"
#include "records/game_state_record.h"
#include "records/player_file.h"
#include "records/player_record.h"
#include "tests/e2e/board/board_support.h"
#include "tests/support/loopback.h"
#include "tests/support/pty_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace {

const char* const kTelnet = "/usr/bin/telnet";
constexpr int kPatienceMs = 20000;
// The descriptor the board hands the caller's socket over on.
constexpr int kHandle = 5;

using board::NowMs;
using board::ReadFile;

using board::TelnetCaller;
using board::WaitExit;

// The first spin's draw from `seed`: the door seeds its generator afresh just before the title
// and draws nothing else before the first spin.
int FirstDraw(uint64_t seed) {
  GameRandom random;
  SeedGameRandom(random, seed);
  return RandomBelow(random.engine, kDrawNumbers) + 1;
}

// A seed whose first spin wins, and not the jackpot: the jackpot's screen waits for a key, and
// the Q typed after the spin would go to it instead of to the machine.
uint64_t SeedOfAPlainWin() {
  for (uint64_t seed = 1;; ++seed) {
    const Outcome* const win = OutcomeOfDraw(FirstDraw(seed));
    if (win != nullptr && win->id != OutcomeId::kJackpot) return seed;
  }
}

TEST(TelnetCaller, PlaysInCharacterModeOnADoor32SocketAndSeesTheConnectionClose) {
  if (access(kTelnet, X_OK) != 0) GTEST_SKIP() << "inetutils-telnet is not installed";
  TempDir dir;
  const std::string recipe = board::ReadmeLine("cd /bbs/doors/vellora && exec vellora door32.cfg --drop=/bbs/node%N --log",
                                               dir.path(), "1");
  ASSERT_FALSE(recipe.empty()) << "the README's recipe for a board's telnet socket";
  const uint64_t seed = SeedOfAPlainWin();
  const Outcome* const win = OutcomeOfDraw(FirstDraw(seed));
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
  std::filesystem::create_directories(dir.path() + "/data");
  std::filesystem::create_directories(dir.path() + "/logs");
  dir.Write("data/door32.cfg", "DOOR32\r\n\r\nTest Board\r\nSysop\r\n0\r\n");
  dir.Write("node1/door32.sys", "2\r\n" + std::to_string(kHandle) +
                                    "\r\n38400\r\nTest Board\r\n12\r\nAda Lovelace\r\nada\r\n10\r\n45\r\n1\r\n1\r\n");
  const pid_t door = board::SpawnShellLine(recipe + " --seed=" + std::to_string(seed), "/dev/null",
                                           dir.path() + "/stderr", sock, kHandle);
  close(sock);  // the board's copy: the door holds the call now
  ASSERT_GT(door, 0);
  board::Reaper reap{door};

  // The title, whose pause arrow keys do not end.
  ASSERT_TRUE(caller.Shows("Version")) << caller.vt.Render();
  caller.Type("\x1b[A\x1b[B");
  caller.Pump(600);  // the pause animates, so it never falls quiet: a while is all there is to give
  EXPECT_FALSE(caller.vt.Contains("Play Vellora")) << "an arrow ended the pause";
  // One key, no Enter: the client is in character mode, and the door echoes.
  const termios modes = caller.client.ModesNow();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u) << "the client is still in line mode";
  ASSERT_TRUE(caller.Type(" "));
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
  // The reels turn and the lights flash; a Q typed before they end waits for the machine's prompt.
  caller.Settle(1500);
  caller.Type("Q");
  ASSERT_TRUE(caller.Shows("Quit to BBS")) << caller.vt.Render();
  caller.Type("Q");

  const std::optional<int> code = WaitExit(door, kPatienceMs, [&] { caller.Pump(20); });
  ASSERT_TRUE(code.has_value()) << "the door is still running";
  EXPECT_EQ(*code, 0) << ReadFile(dir.path() + "/stderr");
  EXPECT_TRUE(caller.client.ReadUntil("Connection closed by foreign host", kPatienceMs)) << caller.client.Output();
  const std::optional<int> client_code = caller.client.WaitExit(kPatienceMs);
  EXPECT_TRUE(client_code.has_value()) << "the client did not see the connection close";
  caller.Pump(0);

  // No protocol byte reached the caller's screen: a stray IAC shows as 0xFF (a y with diaeresis).
  EXPECT_EQ(caller.raw.find('\xFF'), std::string::npos);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(caller.vt.RowText(row).find('\x98'), std::string::npos) << row;
  // The spin happened: it raised the stored jackpot, and the caller keeps the win.
  const std::string stats = dir.Read("data/Stats.Dat");
  ASSERT_GE(stats.size(), kGameStateSize);
  EXPECT_EQ(DecodeGameState(reinterpret_cast<const uint8_t*>(stats.data())).Jackpot, kDefaultJackpot + kJackpotRise);
  const std::string players = dir.Read("data/Vellora.Dat");
  ASSERT_GE(players.size(), kPlayerRecordSize);
  EXPECT_DOUBLE_EQ(DecodePlayerRecord(reinterpret_cast<const uint8_t*>(players.data())).Cash,
                   kNewPlayerCash + win->multiple * 50.0)  // the bet of 50
      << win->name;
  // The sysop's lines went to standard error, and none of them is an error.
  const std::string err = ReadFile(dir.path() + "/stderr");
  EXPECT_NE(err.find("vellora: Comport"), std::string::npos) << err;
  EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
  const std::string log = ReadFile(dir.path() + "/logs/vellora.log");
  EXPECT_NE(log.find(" node 1: Comport"), std::string::npos) << log;
}

}  // namespace
