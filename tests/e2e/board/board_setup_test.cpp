// The real vellora as boards start it without a console: what the sysop learns on standard
// error, one configuration file for every node, and the settings set from the shell.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/game_state_record.h"
#include "tests/e2e/board/board_support.h"
#include "tests/support/pty_runner.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

const std::string& kBin = board::kDoorBin;
constexpr int kPatienceMs = 30000;

using board::NowMs;
using board::ReadFile;

// vellora started in `dir` in a session of its own (no controlling terminal, as under a board
// or inetd), standard input on /dev/null (a caller who has hung up), standard output and error
// to files.
struct Door {
  std::string dir;
  pid_t pid = -1;
  std::optional<int> code;

  int caller_keys = -1;  // the caller's end of standard input, when the caller stays on the line

  Door(const std::string& in_dir, std::vector<std::string> args, bool caller_stays = false,
       const std::vector<std::string>& extra_env = {})
      : dir(in_dir) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int keys[2] = {-1, -1};
    if (caller_stays && pipe2(keys, O_CLOEXEC) == 0) {
      caller_keys = keys[1];
      posix_spawn_file_actions_adddup2(&fa, keys[0], 0);
    } else {
      posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&fa, 1, (dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<std::string> all = {kBin};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s = PtyRunner::BaseEnv();
    env_s.insert(env_s.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> env;
    for (std::string& e : env_s) env.push_back(e.data());
    env.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid, kBin.c_str(), &fa, &attr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (keys[0] >= 0) close(keys[0]);
  }
  void HangUp() {
    if (caller_keys >= 0) close(caller_keys);
    caller_keys = -1;
  }
  // Waits until standard output holds `text`.
  bool OutShows(const std::string& text, int ms = kPatienceMs) {
    const int64_t end = NowMs() + ms;
    while (Out().find(text) == std::string::npos) {
      if (NowMs() >= end || Ended()) return Out().find(text) != std::string::npos;
      usleep(10000);
    }
    return true;
  }
  ~Door() {
    HangUp();
    if (pid > 0 && !code) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // Whether it has ended, without waiting.
  bool Ended() {
    if (code) return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  std::optional<int> Wait(int ms = kPatienceMs) {
    const int64_t end = NowMs() + ms;
    while (!Ended() && NowMs() < end) usleep(10000);
    return code;
  }
  std::string Err() const { return ReadFile(dir + "/stderr"); }
  std::string Out() const { return ReadFile(dir + "/stdout"); }
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// A DOOR.SYS for `name` on COM1 (or COM0:, local).
std::string DoorSys(const std::string& name, const std::string& port = "COM1:") {
  std::vector<std::string> l(38, "");
  l[0] = port;
  l[1] = "38400";
  l[3] = "1";
  l[9] = name;
  l[14] = "10";
  l[18] = "60";
  l[19] = "GR";
  return Lines(l);
}

std::string Door32(const std::string& type, const std::string& handle) {
  return Lines({type, handle, "38400", "Test Board", "1", "Ada Lovelace", "ada", "10", "60", "1", "1"});
}

void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  const char* config;      // door.cfg, when not null; "@" stands for the case's directory
  const char* drop_name;   // a drop file in the case's directory
  std::string drop;
  std::string stats;       // Stats.Dat, when not empty
  const char* line;        // what standard error must hold, after "vellora: "
};

std::string WithDir(std::string text, const std::string& dir) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size()))
    text.replace(at, 1, dir);
  return text;
}

TEST(StandardError, EveryStartUpErrorReachesItAsOneLineAndTheCodeStaysZero) {
  const std::string gap = "GAP\r\n@/\r\nTest Board\r\nSysop\r\n0\r\n";
  const std::string door32 = "DOOR32\r\n@/\r\nTest Board\r\nSysop\r\n0\r\n";
  const ErrorCase cases[] = {
      {"no configuration named", {"--line=stdio"}, nullptr, nullptr, "", "",
       "ERROR: Config file name not specified on command line!"},
      {"configuration missing", {"nope.cfg", "--line=stdio"}, nullptr, nullptr, "", "",
       "ERROR: Unable to open file 'nope.cfg'!"},
      {"letters on line 5", {"door.cfg", "--line=stdio"}, "GAP\r\n@\r\nB\r\nS\r\nfast\r\n", nullptr, "", "",
       "Error in configuration file 'door.cfg'!"},
      {"unknown board type", {"door.cfg", "--line=stdio"}, "WILDCAT\r\n@\r\nB\r\nS\r\n0\r\n", nullptr, "", "",
       "Error in configuration--invalid BBS type 'WILDCAT'!"},
      {"drop file missing", {"door.cfg", "--line=stdio"}, gap.c_str(), nullptr, "", "", "ERROR: @/DOOR.SYS not found!"},
      {"drop file unreadable", {"door.cfg", "--line=stdio"}, gap.c_str(), "DOOR.SYS", "COM1:\r\nfast\r\n", "",
       "ERROR: Could not read from file: @/DOOR.SYS"},
      {"interrupt line 16", {"door.cfg", "16", "--line=stdio"}, gap.c_str(), "DOOR.SYS", DoorSys("Ada Lovelace"), "",
       "ERROR: Invalid Nonstandard IRQ!"},
      {"short Stats.Dat", {"door.cfg", "--line=stdio"}, gap.c_str(), "DOOR.SYS", DoorSys("Ada Lovelace"),
       std::string(14, '\0'), "ERROR: Stats.Dat is too short (14 bytes); run Vellupgrade first!"},
      {"DOOR32.SYS comm type 7", {"door.cfg"}, door32.c_str(), "door32.sys", Door32("7", "5"), "",
       "ERROR: Comm type 7 in @/door32.sys is not 0 (local), 1 (serial) or 2 (telnet)!"},
      {"DOOR32.SYS comm type 65538", {"door.cfg"}, door32.c_str(), "door32.sys", Door32("65538", "5"), "",
       "ERROR: Comm type 65538 in @/door32.sys is not 0 (local), 1 (serial) or 2 (telnet)!"},
      {"DOOR32.SYS handle 1, the door's own standard output", {"door.cfg"}, door32.c_str(), "DOOR32.SYS",
       Door32("2", "1"), "",
       "ERROR: Comm handle 1 in @/DOOR32.SYS is the door's standard input, output or error (--line=stdio if the "
       "caller is there)!"},
      {"DOOR32.SYS handle beyond 32 bits", {"door.cfg"}, door32.c_str(), "door32.sys", Door32("2", "4294967301"), "",
       "ERROR reading from file: @/door32.sys!"},
      {"DOOR32.SYS handle that is not open", {"door.cfg"}, door32.c_str(), "door32.sys", Door32("2", "97"), "",
       "ERROR: DOOR32.SYS comm handle: descriptor 97 is not open"},
      {"telnet on a line that is no socket", {"door.cfg", "--line=stdio", "--telnet"}, gap.c_str(), "DOOR.SYS",
       DoorSys("Ada Lovelace"), "", "ERROR: telnet needs a socket line, and this line is not a socket"},
      {"a line that cannot be opened", {"door.cfg", "--line=/nonexistent/tty"}, gap.c_str(), "DOOR.SYS",
       DoorSys("Ada Lovelace"), "", "ERROR: cannot open /nonexistent/tty: No such file or directory"},
  };
  TempDir tmp;
  // All at once: each ends after the closing banner's pause.
  std::vector<std::unique_ptr<Door>> doors;
  std::vector<std::string> dirs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ErrorCase& c = cases[i];
    const std::string dir = tmp.path() + "/case" + std::to_string(i);
    std::filesystem::create_directories(dir);
    if (c.config) Write(dir + "/door.cfg", WithDir(c.config, dir));
    if (c.drop_name) Write(dir + "/" + c.drop_name, c.drop);
    if (!c.stats.empty()) Write(dir + "/Stats.Dat", c.stats);
    dirs.push_back(dir);
    doors.push_back(std::make_unique<Door>(dir, c.args));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ErrorCase& c = cases[i];
    SCOPED_TRACE(c.name);
    Door& d = *doors[i];
    const auto code = d.Wait();
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0);
    const std::string err = d.Err();
    EXPECT_NE(err.find("vellora: " + WithDir(c.line, dirs[i]) + "\n"), std::string::npos) << err;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("vellora: ", 0), 0u) << line;
    EXPECT_EQ(err.find('\a'), std::string::npos) << "no bells in a log";
  }
}

// A board that runs the door on a pseudo-terminal (--line=stdio): standard error is the caller's
// screen. The sysop's lines go to the log alone (vellora.log in the data directory when none is
// named). A line that does reach a terminal ends CR LF, since the terminal may be in raw mode
// (here its output processing is off).
TEST(StandardError, OnTheCallersTerminalTheLinesGoToTheLogOrEndCrLf) {
  TempDir tmp;
  Write(tmp.path() + "/door.cfg", "GAP\r\n" + tmp.path() + "/\r\nTest Board\r\nSysop\r\n0\r\n");
  const std::string door = "stty -opost; exec '" + kBin + "' door.cfg --line=stdio";
  const auto run_door = [&](const std::string& line, int code = 0) {
    PtyRunner run;
    std::string error;
    EXPECT_TRUE(run.Start({.path = "/bin/sh", .args = {"-c", line}, .cwd = tmp.path(), .env = PtyRunner::BaseEnv()},
                          &error))
        << error;
    EXPECT_EQ(run.WaitExit(kPatienceMs), code);
    return run.Output();
  };
  const std::string not_found = "ERROR: " + tmp.path() + "/DOOR.SYS not found!\n";
  for (const char* log : {"door.log", "vellora.log"}) {
    SCOPED_TRACE(log);
    const std::string shown = run_door(door + (std::string(log) == "door.log" ? " --log=door.log" : ""));
    EXPECT_EQ(shown.find("vellora"), std::string::npos) << shown;
    EXPECT_NE(ReadFile(tmp.path() + "/" + log).find(not_found), std::string::npos);
  }
  const std::string shown = run_door("stty -opost; exec '" + kBin + "' --no-such-option", 2);
  EXPECT_NE(shown.find("vellora: unknown option --no-such-option (see vellora --help)\r\n"), std::string::npos) << shown;
}

TEST(StandardError, NoArgumentsSayWhereTheUsageIs) {
  TempDir tmp;
  Door d(tmp.path(), {});
  ASSERT_EQ(d.Wait(), 0);
  EXPECT_NE(d.Err().find("vellora: ERROR: Config file name not specified on command line!\n"), std::string::npos);
  EXPECT_NE(d.Err().find("vellora --help"), std::string::npos) << d.Err();
}

TEST(StandardError, ARunTimeWarningReachesItAndTheDoorPlaysOn) {
  TempDir tmp;
  Write(tmp.path() + "/door.cfg", "GAP\r\n" + tmp.path() + "/\r\nTest Board\r\nSysop\r\n0\r\n");
  Write(tmp.path() + "/DOOR.SYS", DoorSys("Ada Lovelace"));
  std::filesystem::create_directory(tmp.path() + "/Stats.Dat");  // there, and no file to read
  Door d(tmp.path(), {"door.cfg", "--line=stdio"});
  const auto code = d.Wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << "the caller on /dev/null hangs up at the first key";
  const std::string err = d.Err();
  EXPECT_NE(err.find("vellora: Stats.Dat: cannot "), std::string::npos) << err;
  EXPECT_NE(err.find("playing on with the settings in memory\n"), std::string::npos) << err;
}

TEST(StandardError, ARunTimeErrorReportReachesItOnceWithItsCode) {
  TempDir tmp;
  Write(tmp.path() + "/door.cfg", "GAP\r\n" + tmp.path() + "/\r\nTest Board\r\nSysop\r\n0\r\n");
  Write(tmp.path() + "/DOOR.SYS", DoorSys("Ada Lovelace"));
  std::filesystem::create_directory(tmp.path() + "/Vellora.Dat");  // the player file cannot be read
  Door d(tmp.path(), {"door.cfg", "--line=stdio"});
  const auto code = d.Wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  const std::string err = d.Err();
  const size_t at = err.find("vellora: Run-time error: cannot ");
  EXPECT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find("Run-time error", at + 20), std::string::npos) << "reported twice:\n" << err;
}

TEST(Drop, OneConfigurationServesEveryNode) {
  TempDir tmp;
  // Line 2 names a directory that is no node's: --drop must replace it.
  Write(tmp.path() + "/door.cfg", "GAP\r\n/nowhere/\r\nTest Board\r\nSysop\r\n0\r\n");
  Write(tmp.path() + "/node1/DOOR.SYS", DoorSys("Ada Lovelace"));
  Write(tmp.path() + "/node2/door.sys", DoorSys("Bob Babbage"));
  // One after the other, so each finds the player file as the other left it.
  for (const char* node : {"node1", "node2"}) {
    SCOPED_TRACE(node);
    Door d(tmp.path(), {"door.cfg", std::string("--drop=") + tmp.path() + "/" + node, "--line=stdio"});
    const auto code = d.Wait();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(d.Err().find("ERROR"), std::string::npos) << d.Err();
  }
  const std::string players = ReadFile(tmp.path() + "/Vellora.Dat");
  EXPECT_NE(players.find("Ada Lovelace"), std::string::npos);
  EXPECT_NE(players.find("Bob Babbage"), std::string::npos) << "node 2 showed node 1's caller";
}

TEST(Drop, AnExplicitLineWinsOverADropFileThatSaysLocal) {
  // COM0: with --line=stdio: the caller is on standard I/O and is sent the game.
  TempDir tmp;
  Write(tmp.path() + "/door.cfg", "GAP\r\n" + tmp.path() + "/\r\nTest Board\r\nSysop\r\n0\r\n");
  Write(tmp.path() + "/DOOR.SYS", DoorSys("Ada Lovelace", "COM0:"));
  Door d(tmp.path(), {"door.cfg", "--line=stdio", "--charset=cp437"}, /*caller_stays=*/true);
  EXPECT_TRUE(d.OutShows("Version")) << d.Out().size() << " bytes sent";
  d.HangUp();
  const auto code = d.Wait();
  ASSERT_TRUE(code.has_value()) << "a local caller's door does not see the line drop";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(d.Err().find("ERROR"), std::string::npos) << d.Err();
}

// --- vellora --settings ---

GameState StatsIn(const std::string& dir) {
  const std::string bytes = ReadFile(dir + "/Stats.Dat");
  EXPECT_GE(bytes.size(), kGameStateSize);
  if (bytes.size() < kGameStateSize) return {};
  return DecodeGameState(reinterpret_cast<const uint8_t*>(bytes.data()));
}

TEST(Settings, ShowsTheDefaultsWithoutMakingAFileAndChangesThemBothWays) {
  TempDir tmp;
  {
    Door show(tmp.path(), {"--settings"});
    ASSERT_EQ(show.Wait(), 0);
    EXPECT_NE(show.Out().find("Sysop menu level : 0 (not set: only a local logon gets the sysop menu)"), std::string::npos)
        << show.Out();
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/Stats.Dat"));
  }
  {
    Door set(tmp.path(), {"--settings", "seclevel=250", "betlimit=5000", "bells=off", "random=off"});
    ASSERT_EQ(set.Wait(), 0) << set.Err();
    const GameState s = StatsIn(tmp.path());
    EXPECT_EQ(s.SecLevel, 250);
    EXPECT_EQ(s.BetLimit, 5000);
    EXPECT_EQ(s.BellsOn, 0);
    EXPECT_FALSE(s.RandomMaxBet);
    EXPECT_EQ(s.Jackpot, kDefaultJackpot) << "a missing Stats.Dat is made with the defaults";
  }
  {
    Door set(tmp.path(), {"--settings", "bells=on", "random=on"});
    ASSERT_EQ(set.Wait(), 0) << set.Err();
    const GameState s = StatsIn(tmp.path());
    EXPECT_EQ(s.BellsOn, 1);
    EXPECT_TRUE(s.RandomMaxBet);
    EXPECT_EQ(s.SecLevel, 250) << "what was not named stays";
    EXPECT_EQ(s.BetLimit, 5000);
  }
  Door show(tmp.path(), {"--settings"});
  ASSERT_EQ(show.Wait(), 0);
  EXPECT_EQ(show.Out(),
            "Sysop menu level : 250\n"
            "Bet limit        : $5,000 (the random bet limit draws a new one each day)\n"
            "Bells            : on\n"
            "Random bet limit : on\n");
}

// Run as root in a data directory that belongs to the door's user, the settings leave a Stats.Dat
// that user can write; a door run as that user then plays.
TEST(Settings, AsRootTheFilesItMakesBelongToTheDataDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  TempDir tmp;
  ASSERT_EQ(chown(tmp.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  // A process that has changed its identity cannot be looked at by the leak checker of a
  // sanitizer build (it stops the door's end with an error), so that one check is off here.
  const std::vector<std::string> no_leak_check = {"ASAN_OPTIONS=detect_leaks=0"};
  Door set(tmp.path(), {"--settings", "seclevel=100"}, false, no_leak_check);
  ASSERT_EQ(set.Wait(), 0) << set.Err();
  struct stat st {};
  ASSERT_EQ(stat((tmp.path() + "/Stats.Dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_EQ(st.st_gid, nobody->pw_gid);
  EXPECT_EQ(StatsIn(tmp.path()).SecLevel, 100);
  // A Stats.Dat root made before, which that user cannot write, is said plainly and left alone.
  ASSERT_EQ(chown((tmp.path() + "/Stats.Dat").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod((tmp.path() + "/Stats.Dat").c_str(), 0644), 0);
  Door again(tmp.path(), {"--settings", "seclevel=5"}, false, no_leak_check);
  EXPECT_EQ(again.Wait(), 1);
  EXPECT_NE(again.Err().find("Permission denied"), std::string::npos) << again.Err();
  EXPECT_EQ(StatsIn(tmp.path()).SecLevel, 100);
}

TEST(Settings, BadArgumentsChangeNothing) {
  TempDir tmp;
  GameState before;
  before.SecLevel = 40;
  before.BetLimit = 700;
  std::string bytes(kGameStateSize + 3, 'x');  // a longer file keeps its tail
  ASSERT_TRUE(EncodeGameState(before, reinterpret_cast<uint8_t*>(bytes.data())));
  Write(tmp.path() + "/Stats.Dat", bytes);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"seclevel=0"}, {"seclevel=10000"}, {"betlimit=1000001"}, {"betlimit=-5"}, {"bells=yes"},
           {"random="}, {"jackpot=1"}, {"seclevel=12ab"}, {"seclevel=50", "bells=maybe"}}) {
    SCOPED_TRACE(args.back());
    std::vector<std::string> all = {"--settings"};
    all.insert(all.end(), args.begin(), args.end());
    Door d(tmp.path(), all);
    EXPECT_EQ(d.Wait(), 2);
    EXPECT_EQ(d.Err().rfind("vellora: ", 0), 0u) << d.Err();
    EXPECT_EQ(ReadFile(tmp.path() + "/Stats.Dat"), bytes);
  }
  Write(tmp.path() + "/Stats.Dat", std::string(14, '\0'));
  Door short_file(tmp.path(), {"--settings", "seclevel=5"});
  EXPECT_EQ(short_file.Wait(), 1);
  EXPECT_NE(short_file.Err().find("Stats.Dat is too short (14 bytes)"), std::string::npos) << short_file.Err();
  EXPECT_EQ(ReadFile(tmp.path() + "/Stats.Dat"), std::string(14, '\0'));
}

TEST(Settings, AChangeWaitsForAPlayingNodeAndKeepsWhatItStored) {
  TempDir tmp;
  Write(tmp.path() + "/Stats.Dat", std::string(kGameStateSize, '\0'));
  {
    GameState s;
    std::string bytes(kGameStateSize, '\0');
    ASSERT_TRUE(EncodeGameState(s, reinterpret_cast<uint8_t*>(bytes.data())));
    Write(tmp.path() + "/Stats.Dat", bytes);
  }
  // A playing node holds the file while it stores a spin.
  FileHandle node;
  ASSERT_EQ(OpenFile(tmp.path() + "/Stats.Dat", OpenMode::kReadWrite, &node), 0);
  FileLock lock;
  ASSERT_EQ(LockFile(node, LockKind::kExclusive, &lock), 0);
  Door set(tmp.path(), {"--settings", "seclevel=99"});
  // However long it is left, it cannot finish while the lock is held.
  usleep(300 * 1000);
  EXPECT_FALSE(set.Ended()) << "changed Stats.Dat under a playing node's lock";
  GameState spun;
  spun.Jackpot = 123450000;
  spun.LastDay = "12/20/26";
  uint8_t buf[kGameStateSize];
  ASSERT_TRUE(EncodeGameState(spun, buf));
  ASSERT_EQ(WriteAt(node, 0, buf, sizeof buf), 0);
  lock.Release();
  ASSERT_EQ(set.Wait(), 0) << set.Err();
  const GameState s = StatsIn(tmp.path());
  EXPECT_EQ(s.SecLevel, 99);
  EXPECT_EQ(s.Jackpot, 123450000) << "the node's jackpot was lost to a copy read before it";
  EXPECT_EQ(s.LastDay, "12/20/26");
}

}  // namespace
