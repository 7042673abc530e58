// The README's command lines for boards, run as written (the board's directories moved to a
// temporary one, the board's placeholders filled in): a board that runs its stdio doors on a
// pseudo-terminal, one that waits on a loopback port with a DOOR32.SYS whose handle is -1, one
// that hands over a socket it de-telnets itself, and the inetd + telnetd recipe with the real
// daemons and the real telnet client.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/board/board_support.h"
#include "tests/support/loopback.h"
#include "tests/support/pty_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace {

constexpr int kPatienceMs = 20000;
using board::NowMs;
using board::ReadFile;
using board::ReadmeLine;

// The board's tree under a temporary directory: data/ (the door's), nodeN/ (drop files), logs/.
struct BoardTree {
  TempDir tmp;
  explicit BoardTree(const std::string& cfg_name, const std::string& type) {
    for (const char* d : {"data", "logs", "node1", "node2"}) std::filesystem::create_directories(tmp.path() + "/" + d);
    tmp.Write("data/" + cfg_name, type + "\r\n\r\nTest Board\r\nSysop\r\n0\r\n");
  }
  const std::string& root() const { return tmp.path(); }
  std::string Log() const { return ReadFile(root() + "/logs/vellora.log"); }
};

std::string DoorSys(int node, const std::string& name) {
  std::vector<std::string> l(38, "");
  l[0] = "COM1:";
  l[1] = "38400";
  l[3] = std::to_string(node);
  l[9] = name;
  l[14] = "10";
  l[18] = "60";
  l[19] = "GR";
  std::string s;
  for (const std::string& x : l) s += x + "\r\n";
  return s;
}

std::string Door32(const std::string& handle, int node) {
  return "2\r\n" + handle + "\r\n38400\r\nTest Board\r\n1\r\nAda Lovelace\r\nada\r\n10\r\n60\r\n1\r\n" +
         std::to_string(node) + "\r\n";
}

// The caller's side of a socket, its screen through libvterm.
struct SocketCaller {
  int fd = -1;
  std::string raw;
  VtermScreen vt;
  ~SocketCaller() {
    if (fd >= 0) close(fd);
  }
  void Pump(int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    raw.append(buf, static_cast<size_t>(n));
    vt.Feed(std::string_view(buf, static_cast<size_t>(n)));
  }
  bool Shows(const std::string& text) {
    for (const int64_t end = NowMs() + kPatienceMs; !vt.Contains(text);) {
      if (NowMs() >= end) return false;
      Pump(20);
    }
    return true;
  }
  bool Type(const std::string& keys) { return write(fd, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()); }
  void HangUp() {
    close(fd);
    fd = -1;
  }
};

TEST(Recipes, StdioOnAPseudoTerminalPutsTheStartUpErrorInTheLog) {
  BoardTree board("door.cfg", "GAP");
  const std::string line = ReadmeLine("cd /bbs/doors/vellora && exec vellora door.cfg --drop=/bbs/node%N --line=stdio",
                                      board.root(), "1");
  ASSERT_NE(line.find("--log="), std::string::npos) << "the README's stdio recipe keeps a log: " << line;
  {
    // No DOOR.SYS yet: the error is in the log, and not on the caller's screen.
    PtyRunner run;
    std::string error;
    ASSERT_TRUE(run.Start({.path = "/bin/sh", .args = {"-c", line}, .cwd = board.root(), .env = board::BoardEnv()}, &error)) << error;
    EXPECT_EQ(run.WaitExit(kPatienceMs), 0) << run.Output();
    EXPECT_EQ(run.Output().find("not found"), std::string::npos) << run.Output();
  }
  const std::string expected_error = " node ?: ERROR: " + board.root() + "/node1/DOOR.SYS not found!\n";
  EXPECT_NE(board.Log().find(expected_error), std::string::npos) << board.Log();

  // With the drop file the caller plays on the terminal, and the sysop's lines go to the log too.
  board.tmp.Write("node1/DOOR.SYS", DoorSys(1, "Ada Lovelace"));
  PtyRunner run;
  VtermScreen vt;
  std::string error;
  ASSERT_TRUE(run.Start({.path = "/bin/sh", .args = {"-c", line}, .cwd = board.root(), .env = board::BoardEnv()}, &error)) << error;
  const auto shows = [&](const std::string& text) {
    for (const int64_t end = NowMs() + kPatienceMs; !vt.Contains(text);) {
      if (NowMs() >= end || !run.Running()) return vt.Contains(text);
      run.ReadFor(20);
      vt.Feed(run.TakeNew());
    }
    return true;
  };
  ASSERT_TRUE(shows("Version")) << vt.Render();
  ASSERT_TRUE(run.Write(" "));
  ASSERT_TRUE(shows("Play Vellora")) << vt.Render();
  ASSERT_TRUE(run.Write("Q"));
  ASSERT_TRUE(shows("Quit to BBS")) << vt.Render();
  ASSERT_TRUE(run.Write("Q"));
  EXPECT_EQ(run.WaitExit(kPatienceMs), 0);
  // The sysop's lines are in the log, none on the caller's screen.
  EXPECT_EQ(run.Output().find("Comport"), std::string::npos) << run.Output();
  EXPECT_EQ(run.Output().find("vellora:"), std::string::npos) << run.Output();
  const std::string log = board.Log();
  EXPECT_NE(log.find(" node 1: Comport "), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR", log.find(expected_error) + expected_error.size()), std::string::npos) << log;
}

TEST(Recipes, ADoor32HandleOfMinusOneWithTheBoardsLoopbackPortPlays) {
  BoardTree board("door32.cfg", "DOOR32");
  board.tmp.Write("node2/DOOR32.SYS", Door32("-1", 2));
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);
  const std::string line =
      ReadmeLine("cd /bbs/doors/vellora && exec vellora door32.cfg --drop=/bbs/node%N --line=tcp:127.0.0.1:%P",
                 board.root(), "2", std::to_string(port));
  ASSERT_FALSE(line.empty());
  board::Reaper door{board::SpawnShellLine(line, "/dev/null", board.root() + "/stderr")};
  ASSERT_GT(door.pid, 0);
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, kPatienceMs), 1) << "the door never connected\n" << ReadFile(board.root() + "/stderr");
  SocketCaller caller;
  caller.fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(caller.fd, 0);
  ASSERT_TRUE(caller.Shows("Version")) << caller.vt.Render();
  ASSERT_TRUE(caller.Type(" "));
  ASSERT_TRUE(caller.Shows("Play Vellora")) << caller.vt.Render();
  EXPECT_EQ(caller.raw.find('\xFF'), std::string::npos) << "telnet on a line given without --telnet";
  caller.HangUp();
  EXPECT_EQ(board::WaitExit(door.pid, kPatienceMs, [] { usleep(10000); }), 0);
  const std::string log = board.Log();
  EXPECT_NE(log.find(" node 2: Comport "), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

TEST(Recipes, ASocketTheBoardDeTelnetsGetsNoTelnetAndA0xFFIsAKey) {
  constexpr int kHandle = 5;
  BoardTree board("door32.cfg", "DOOR32");
  board.tmp.Write("node1/door32.sys", Door32(std::to_string(kHandle), 1));  // comm type 2, as such boards write
  const std::string line = ReadmeLine("cd /bbs/doors/vellora && exec vellora door32.cfg --drop=/bbs/node%N --line=fd:%H",
                                      board.root(), "1", "", std::to_string(kHandle));
  ASSERT_FALSE(line.empty());
  // The board's loopback socket: its own end is the caller's side.
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);
  SocketCaller caller;
  caller.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(caller.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const int door_end = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(door_end, 0);
  board::Reaper door{board::SpawnShellLine(line, "/dev/null", board.root() + "/stderr", door_end, kHandle)};
  close(door_end);
  ASSERT_GT(door.pid, 0);

  ASSERT_TRUE(caller.Shows("Version")) << caller.vt.Render() << ReadFile(board.root() + "/stderr");
  const std::string before_title = caller.raw.substr(0, caller.raw.find("Version"));
  EXPECT_EQ(std::count(before_title.begin(), before_title.end(), '\xFF'), 0) << "stray telnet bytes at the start";
  ASSERT_TRUE(caller.Type(" "));
  ASSERT_TRUE(caller.Shows("Play Vellora")) << caller.vt.Render();
  // 0xFF is a key like any other here (the menu ignores it); as telnet it would take the P along.
  ASSERT_TRUE(caller.Type("\xFFP"));
  ASSERT_TRUE(caller.Shows("MAXIMUM bet")) << caller.vt.Render();
  EXPECT_EQ(caller.raw.find('\xFF'), std::string::npos);
  caller.HangUp();
  EXPECT_EQ(board::WaitExit(door.pid, kPatienceMs, [] { usleep(10000); }), 0);
  EXPECT_EQ(board.Log().find("ERROR"), std::string::npos) << board.Log();
}

// --- inetd + telnetd ---

const char* const kInetd = "/usr/sbin/inetutils-inetd";
const char* const kTelnetd = "/usr/sbin/telnetd";
const char* const kTelnet = "/usr/bin/telnet";

// The README's login script, between its "#!/bin/sh" line and the end of its code block, with the
// door installed in `bin_dir`.
std::string ReadmeLoginScript(const std::string& root, const std::string& user, const std::string& bin_dir) {
  const std::string readme = ReadFile(board::kReadme);
  const size_t start = readme.find("    #!/bin/sh\n    # telnetd starts this");
  if (start == std::string::npos) return {};
  std::string script;
  std::istringstream in(readme.substr(start));
  for (std::string line; std::getline(in, line) && line.rfind("    ", 0) == 0;) script += line.substr(4) + "\n";
  board::ReplaceAll(&script, "/bbs/doors/vellora", root + "/data");
  board::ReplaceAll(&script, "/bbs/logs", root + "/logs");
  // The door installed in /usr/local/bin, here a copy of the one just built.
  board::ReplaceAll(&script, "PATH=/usr/local/bin:", "PATH=" + bin_dir + ":/usr/local/bin:");
  board::ReplaceAll(&script, "runuser -u vellora", "runuser -u " + user);
  board::ReplaceAll(&script, "chown -R vellora", "chown -R " + user);
  return script;
}

// A free loopback port for inetd to take (the kernel picks it, and does not hand it out again at once).
int FreeLoopbackPort() {
  int port = 0;
  const int fd = ListenOnLoopback(&port);
  if (fd < 0) return -1;
  close(fd);
  return port;
}

TEST(Recipes, InetdAndTelnetdAsWrittenPlayWithARealTelnetClient) {
  if (geteuid() != 0) GTEST_SKIP() << "inetd runs telnetd as root";
  for (const char* tool : {kInetd, kTelnetd, kTelnet})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  BoardTree board("door.cfg", "GAP");
  // The door's user: nobody stands in for the README's vellora user.
  for (const char* d : {"", "/data", "/logs"}) chmod((board.root() + d).c_str(), 0777);
  // The built door, copied where its user can reach it: the build tree may be in a directory that
  // user cannot enter (a checkout under /root).
  const std::string bin_dir = board.root() + "/bin";
  std::filesystem::create_directory(bin_dir);
  std::filesystem::copy_file(board::kDoorBin, bin_dir + "/vellora");
  chmod(bin_dir.c_str(), 0755);
  chmod((bin_dir + "/vellora").c_str(), 0755);
  const std::string script = ReadmeLoginScript(board.root(), "nobody", bin_dir);
  ASSERT_NE(script.find("PATH="), std::string::npos) << "the README's login script";
  const std::string login = board.tmp.Write("vellora-login", script);
  chmod(login.c_str(), 0755);

  const std::string conf_line = ReadmeLine("telnet stream tcp nowait root /usr/sbin/telnetd", board.root(), "1");
  ASSERT_NE(conf_line.find(" -h "), std::string::npos) << conf_line;
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  std::string conf = conf_line;
  board::ReplaceAll(&conf, "/usr/local/bin/vellora-login", login);
  conf.replace(0, conf.find(' '), "127.0.0.1:" + std::to_string(port));  // the service: a loopback port
  board.tmp.Write("inetd.conf", conf + "\n");

  // inetd in the foreground, its own pid file; it starts telnetd with its own bare environment.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, (board.root() + "/inetd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string a0 = kInetd, a1 = "-d", a2 = "--pidfile=" + board.root() + "/inetd.pid", a3 = board.root() + "/inetd.conf";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  char* env[] = {nullptr};
  board::Reaper inetd;
  ASSERT_EQ(posix_spawn(&inetd.pid, kInetd, &fa, &attr, argv, env), 0);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  for (const int64_t end = NowMs() + kPatienceMs; ReadFile(board.root() + "/inetd.out").find("registered") == std::string::npos;) {
    ASSERT_LT(NowMs(), end) << ReadFile(board.root() + "/inetd.out");
    usleep(20000);
  }

  board::TelnetCaller caller;
  std::string error;
  ASSERT_TRUE(caller.client.Start({.path = kTelnet, .args = {"127.0.0.1", std::to_string(port)}, .cwd = board.root(),
                                   .env = PtyRunner::BaseEnv()},
                                  &error))
      << error;
  ASSERT_TRUE(caller.Shows("Your name:")) << caller.vt.Render() << ReadFile(board.root() + "/inetd.out");
  // -h: nothing of the system (its name, release, terminal) before the script's prompt.
  const std::string before = caller.raw.substr(0, caller.raw.find("Your name:"));
  EXPECT_EQ(before.find("Linux"), std::string::npos) << before;
  EXPECT_EQ(before.find("pts/"), std::string::npos) << before;
  ASSERT_TRUE(caller.Type("Ada Lovelace\r"));
  ASSERT_TRUE(caller.Shows("Version")) << caller.vt.Render();
  ASSERT_TRUE(caller.Type(" "));
  ASSERT_TRUE(caller.Shows("Play Vellora")) << caller.vt.Render();
  // The door that runs is the one built, not another vellora found further along PATH.
  std::string ran;
  EXPECT_TRUE(board::RunningDoorIs(board.root() + "/data", board::kDoorBin, &ran)) << "not the door built: " << ran;
  ASSERT_TRUE(caller.Type("Q"));
  ASSERT_TRUE(caller.Shows("Quit to BBS")) << caller.vt.Render();
  ASSERT_TRUE(caller.Type("Q"));
  EXPECT_TRUE(caller.client.ReadUntil("Connection closed by foreign host", kPatienceMs)) << caller.client.Output();
  EXPECT_TRUE(caller.client.WaitExit(kPatienceMs).has_value());
  EXPECT_EQ(caller.raw.find("Comport"), std::string::npos) << "a sysop line on the caller's screen";

  EXPECT_NE(ReadFile(board.root() + "/data/Vellora.Dat").find("Ada Lovelace"), std::string::npos)
      << "the caller's record, written as the door's user";
  const std::string log = board.Log();
  EXPECT_NE(log.find(" node 1: Comport "), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
