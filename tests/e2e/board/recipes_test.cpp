// The board recipes of doc/boards.md, run as written and as each board runs a door (the board's
// directories moved to a temporary one, its placeholders filled in): Synchronet's Command Line
// split at blanks and run directly in its Start-up Directory; ENiGMA½'s door entry, its program
// and arguments on a pseudo-terminal in its cwd; the shell lines for other boards (stdio on a
// pseudo-terminal, a loopback port with a DOOR32.SYS whose handle is -1, a socket the board
// de-telnets itself); and the inetd + telnetd recipe with the real daemons and telnet client.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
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

// The caller on the pty: the title, the menu, Q and Q again, and the door ends with 0.
void PlayTitleToQuit(PtyRunner& run, VtermScreen& vt) {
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
}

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
  ASSERT_NO_FATAL_FAILURE(PlayTitleToQuit(run, vt));
  // The sysop's lines are in the log, none on the caller's screen.
  EXPECT_EQ(run.Output().find("Comport"), std::string::npos) << run.Output();
  EXPECT_EQ(run.Output().find("vellora:"), std::string::npos) << run.Output();
  const std::string log = board.Log();
  EXPECT_NE(log.find(" node 1: Comport "), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR", log.find(expected_error) + expected_error.size()), std::string::npos) << log;
}

// A sysop who leaves --log out of the stdio line still keeps the caller's screen clean: the lines
// go to the log in the data directory.
TEST(Recipes, StdioOnAPseudoTerminalWithoutALogKeepsSysopLinesInTheDataDirectory) {
  BoardTree board("door.cfg", "GAP");
  std::string line = ReadmeLine("cd /bbs/doors/vellora && exec vellora door.cfg --drop=/bbs/node%N --line=stdio",
                                board.root(), "1");
  const size_t at = line.find(" --log=");
  ASSERT_NE(at, std::string::npos) << line;
  const size_t end = line.find(' ', at + 1);
  line.erase(at, end == std::string::npos ? std::string::npos : end - at);
  PtyRunner run;
  std::string error;
  ASSERT_TRUE(run.Start({.path = "/bin/sh", .args = {"-c", line}, .cwd = board.root(), .env = board::BoardEnv()}, &error)) << error;
  EXPECT_EQ(run.WaitExit(kPatienceMs), 0) << run.Output();
  EXPECT_EQ(run.Output().find("not found"), std::string::npos) << run.Output();
  EXPECT_EQ(run.Output().find("vellora:"), std::string::npos) << run.Output();
  const std::string log = ReadFile(board.root() + "/data/vellora.log");
  EXPECT_NE(log.find(" node ?: ERROR: " + board.root() + "/node1/DOOR.SYS not found!\n"), std::string::npos) << log;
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


// A loopback connection: the board's end (handed to the door) and the caller's.
struct SocketPairOverLoopback {
  int door_end = -1;
  SocketCaller caller;
  SocketPairOverLoopback() {
    int port = 0;
    const int listener = ListenOnLoopback(&port);
    if (listener < 0) return;
    caller.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(caller.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
      door_end = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
  }
  ~SocketPairOverLoopback() {
    if (door_end >= 0) close(door_end);
  }
};

TEST(Recipes, SynchronetsCommandLineRunsAsTheBoardRunsIt) {
  const std::string section = board::DocSection("## Synchronet");
  const std::string startup = board::TableValue(section, "Start-up Directory");
  const std::string command = board::TableValue(section, "Command Line");
  ASSERT_EQ(startup, "/bbs/doors/vellora") << section;
  ASSERT_FALSE(command.empty()) << section;
  // The fields as SCFG names and shows them.
  EXPECT_EQ(board::TableValue(section, "BBS Drop File Type"), "DOOR32.SYS");
  EXPECT_EQ(board::TableValue(section, "Native Executable"), "Yes");
  EXPECT_EQ(board::TableValue(section, "Use Shell or New Context"), "No");
  EXPECT_NE(section.find("| I/O Method | `Socket`, and \"Translate Character Set\" `No`"), std::string::npos)
      << "UTF-8 callers need the board's translation off";
  // The board keeps 100 characters of a line: one longer would be cut, and the run refuses it.
  std::string error;
  EXPECT_LT(board::SynchronetExec(command + std::string(101 - command.size(), 'x'), "/", "/dev/null", "/dev/null", -1,
                                  -1, &error),
            0);
  EXPECT_NE(error.find("keeps 100"), std::string::npos) << error;

  constexpr int kHandle = 5;
  BoardTree board("door32.cfg", "DOOR32");
  // The drop file as the board writes it: DOOR32.SYS, lines ending in LF alone, comm type 2.
  std::string door32 = Door32(std::to_string(kHandle), 1);
  board::ReplaceAll(&door32, "\r\n", "\n");
  board.tmp.Write("node1/DOOR32.SYS", door32);
  // The board's placeholders: %n the node's directory (with its slash), %H the socket it hands over.
  std::string line = command;
  board::ReplaceAll(&line, "%n", board.root() + "/node1/");
  board::ReplaceAll(&line, "%H", std::to_string(kHandle));
  ASSERT_EQ(line.find('%'), std::string::npos) << "a placeholder left: " << line;
  SocketPairOverLoopback sockets;
  ASSERT_GE(sockets.door_end, 0);
  SocketCaller& caller = sockets.caller;
  board::Reaper door{board::SynchronetExec(line, board.root() + "/data", "/dev/null", board.root() + "/stderr",
                                           sockets.door_end, kHandle, &error)};
  ASSERT_GT(door.pid, 0) << error;
  close(sockets.door_end);
  sockets.door_end = -1;

  ASSERT_TRUE(caller.Shows("Version")) << caller.vt.Render() << ReadFile(board.root() + "/stderr");
  ASSERT_TRUE(caller.Type(" "));
  ASSERT_TRUE(caller.Shows("Play Vellora")) << caller.vt.Render();
  std::string ran;
  EXPECT_TRUE(board::RunningDoorIs(board.root() + "/data", board::kDoorBin, &ran)) << "not the door built: " << ran;
  // The board de-telnets the socket: no telnet from the door, and 0xFF is a key like any other.
  ASSERT_TRUE(caller.Type("\xFFP"));
  ASSERT_TRUE(caller.Shows("MAXIMUM bet")) << caller.vt.Render();
  EXPECT_EQ(caller.raw.find('\xFF'), std::string::npos);
  caller.HangUp();
  EXPECT_EQ(board::WaitExit(door.pid, kPatienceMs, [] { usleep(10000); }), 0);
  const std::string log = ReadFile(board.root() + "/data/vellora.log");
  EXPECT_NE(log.find(" node 1: Comport "), std::string::npos) << "the log in the start-up directory: " << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// The value of `key: value` in an hjson block, or of `key: [ ... ]` as its quoted strings.
std::string HjsonValue(const std::string& block, const std::string& key) {
  std::istringstream in(block);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, key.size() + 2, key + ": ") != 0) continue;
    return line.substr(at + key.size() + 2);
  }
  return {};
}

std::vector<std::string> HjsonStrings(const std::string& array) {
  std::vector<std::string> out;
  for (size_t at = array.find('"'); at != std::string::npos; at = array.find('"', at + 1)) {
    const size_t end = array.find('"', at + 1);
    if (end == std::string::npos) break;
    out.push_back(array.substr(at + 1, end - at - 1));
    at = end;
  }
  return out;
}

TEST(Recipes, EnigmasDoorEntryRunsAsTheBoardRunsIt) {
  const std::string section = board::DocSection("## ENiGMA½");
  const size_t start = section.find("```hjson\n");
  ASSERT_NE(start, std::string::npos) << section;
  const size_t end = section.find("```\n", start + 8);
  const std::string entry = section.substr(start, end - start);
  EXPECT_EQ(HjsonValue(entry, "module"), "abracadabra");
  // The doors menu's command reaches the entry by its key.
  const std::string key = entry.substr(9, entry.find(": {") - 9);
  const size_t submit = section.find("```hjson\n", end);
  ASSERT_NE(submit, std::string::npos) << "no command that starts the door";
  const std::string command = section.substr(submit, section.find("```\n", submit + 8) - submit);
  EXPECT_EQ(HjsonValue(command, "action"), "@menu:" + key) << command;
  EXPECT_NE(HjsonValue(command, "value").find("command: "), std::string::npos) << command;
  EXPECT_EQ(HjsonValue(entry, "name"), "Vellora") << "the module needs a name";
  EXPECT_EQ(HjsonValue(entry, "dropFileType"), "DOOR") << "without it the board writes no drop file";
  EXPECT_EQ(HjsonValue(entry, "io"), "stdio");
  const std::string cmd = HjsonValue(entry, "cmd");
  std::string cwd = HjsonValue(entry, "cwd");
  std::vector<std::string> args = HjsonStrings(HjsonValue(entry, "args"));
  ASSERT_FALSE(cmd.empty());
  ASSERT_FALSE(args.empty()) << entry;
  for (const std::string& a : args) EXPECT_NE(a, "--charset=utf8") << "the board translates; utf8 would be translated twice";

  // The board's user is given the directory and the log the entry names.
  const size_t chown = section.find("\n    chown -R ");
  ASSERT_NE(chown, std::string::npos) << section;
  const std::string chown_line = section.substr(chown + 5, section.find('\n', chown + 1) - chown - 5);
  EXPECT_NE(chown_line.find(" " + cwd), std::string::npos) << chown_line;
  const auto log_arg = std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.rfind("--log=", 0) == 0; });
  ASSERT_NE(log_arg, args.end());
  EXPECT_NE(chown_line.find(" " + log_arg->substr(6)), std::string::npos) << chown_line;
  BoardTree board("door.cfg", "GAP");
  board.tmp.Write("node1/DOOR.SYS", DoorSys(1, "Ada Lovelace"));
  for (std::string& a : args) {
    board::ReplaceAll(&a, "{dropFileDir}", board.root() + "/node1");  // the board gives it with no slash
    board::ReplaceAll(&a, "/bbs/logs", board.root() + "/logs");
  }
  board::ReplaceAll(&cwd, "/bbs/doors/vellora", board.root() + "/data");
  ASSERT_EQ(cwd, board.root() + "/data") << "the door's directory: without cwd it would be the program's";
  // The installed program (`cmd`), here the one built; the board runs it with its arguments, no
  // shell, on a pseudo-terminal, in cwd.
  PtyRunner run;
  VtermScreen vt;
  std::string error;
  ASSERT_TRUE(run.Start({.path = board::kDoorBin, .args = args, .cwd = cwd, .env = board::BoardEnv()}, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(PlayTitleToQuit(run, vt));
  EXPECT_EQ(run.Output().find("Comport"), std::string::npos) << "a sysop line on the caller's screen";
  EXPECT_NE(board.Log().find(" node 1: Comport "), std::string::npos) << board.Log();
  EXPECT_NE(ReadFile(board.root() + "/data/Vellora.Dat").find("Ada Lovelace"), std::string::npos);
}

// --- inetd + telnetd ---

const char* const kInetd = "/usr/sbin/inetutils-inetd";
const char* const kTelnetd = "/usr/sbin/telnetd";
const char* const kTelnet = "/usr/bin/telnet";

// The documentation's login script as written, between its "#!/bin/sh" line and the end of its
// code block.
std::string DocLoginScript() {
  const std::string doc = ReadFile(board::kBoardsDoc);
  const size_t start = doc.find("    #!/bin/sh\n    # telnetd starts this");
  if (start == std::string::npos) return {};
  std::string script;
  std::istringstream in(doc.substr(start));
  for (std::string line; std::getline(in, line) && line.rfind("    ", 0) == 0;) script += line.substr(4) + "\n";
  return script;
}

// That script for a test: the board's directories under `root`, the door installed in `bin_dir`.
std::string ReadmeLoginScript(const std::string& root, const std::string& user, const std::string& bin_dir) {
  std::string script = DocLoginScript();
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
  EXPECT_EQ(ReadFile(board::kExamplesDir + "/vellora-login"), DocLoginScript())
      << "the example script and the documentation's differ";
  // The documentation's set-up as written, as root: nobody stands in for its vellora user (made by
  // its adduser line, which is left out here), the board's tree under a temporary directory.
  TempDir tree;
  chmod(tree.path().c_str(), 0755);
  struct BoardRoot {
    const std::string& root() const { return dir; }
    std::string Log() const { return ReadFile(dir + "/logs/vellora.log"); }
    std::string dir;
  } board{tree.path()};
  const std::string general = ReadFile(board::kBoardsDoc).substr(0, ReadFile(board::kBoardsDoc).find("\n## "));
  ASSERT_EQ(board::CodeLines(general, "adduser --system").size(), 1u) << "the vellora user";
  const std::vector<std::string> setup = board::CodeLines(general, "install ");
  ASSERT_GE(setup.size(), 3u) << general;
  for (std::string command : setup) {
    board::ReplaceAll(&command, "-o vellora -g vellora", "-o nobody -g nogroup");
    board::ReplaceAll(&command, "/usr/share/doc/vellora/examples", board::kExamplesDir);
    board::ReplaceAll(&command, "/bbs/doors/vellora", board.root() + "/data");
    board::ReplaceAll(&command, "/bbs/logs", board.root() + "/logs");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  ASSERT_TRUE(std::filesystem::exists(board.root() + "/data/door.cfg"));
  // The built door, copied where its user can reach it: the build tree may be in a directory that
  // user cannot enter (a checkout under /root).
  const std::string bin_dir = board.root() + "/bin";
  std::filesystem::create_directory(bin_dir);
  std::filesystem::copy_file(board::kDoorBin, bin_dir + "/vellora");
  chmod(bin_dir.c_str(), 0755);
  chmod((bin_dir + "/vellora").c_str(), 0755);
  const std::string script = ReadmeLoginScript(board.root(), "nobody", bin_dir);
  ASSERT_NE(script.find("PATH="), std::string::npos) << "the README's login script";
  const std::string login = tree.Write("vellora-login", script);
  chmod(login.c_str(), 0755);

  const std::string conf_line = ReadmeLine("telnet stream tcp nowait root /usr/sbin/telnetd", board.root(), "1");
  ASSERT_NE(conf_line.find(" -h "), std::string::npos) << conf_line;
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  std::string conf = conf_line;
  board::ReplaceAll(&conf, "/usr/local/bin/vellora-login", login);
  conf.replace(0, conf.find(' '), "127.0.0.1:" + std::to_string(port));  // the service: a loopback port
  tree.Write("inetd.conf", conf + "\n");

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
