// Small helpers shared by the board set-up tests.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_runner.h"
#include "tests/support/vterm_screen.h"

namespace board {

inline const std::string kDoorBin = std::string(VELLORA_BIN_DIR) + "/vellora";
// The board recipes, read out of the sysop's documentation so that the text and the tests agree.
inline const std::string kBoardsDoc = std::string(VELLORA_FIXTURES) + "/../../doc/boards.md";
inline const std::string kExamplesDir = std::string(VELLORA_FIXTURES) + "/../../doc/examples";

inline int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// The environment a board gives its doors: the built door first on PATH.
inline std::vector<std::string> BoardEnv() {
  std::vector<std::string> env = PtyRunner::BaseEnv();
  for (std::string& e : env)
    if (e.rfind("PATH=", 0) == 0) e = "PATH=" + std::string(VELLORA_BIN_DIR) + ":" + e.substr(5);
  return env;
}

// The documentation's command line that begins with `start` (an indented code line), the board's
// directories moved under `root` (/bbs/doors/vellora -> root/data, /bbs/node -> root/node,
// /bbs/logs -> root/logs) and the placeholders given. Empty when there is no such line.
inline std::string ReadmeLine(const std::string& start, const std::string& root, const std::string& node,
                              const std::string& port = "", const std::string& handle = "") {
  std::istringstream in(ReadFile(kBoardsDoc));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    " + start, 0) != 0) continue;
    line.erase(0, 4);
    ReplaceAll(&line, "/bbs/doors/vellora", root + "/data");
    ReplaceAll(&line, "/bbs/node", root + "/node");
    ReplaceAll(&line, "/bbs/logs", root + "/logs");
    ReplaceAll(&line, "%N", node);
    ReplaceAll(&line, "%P", port);
    ReplaceAll(&line, "%H", handle);
    return line;
  }
  return {};
}

// The documentation's section that begins with the heading `heading`, up to the next "## ".
inline std::string DocSection(const std::string& heading) {
  const std::string doc = ReadFile(kBoardsDoc);
  const size_t start = doc.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  const size_t end = doc.find("\n## ", start + 1);
  return doc.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// The value of a table row "| field | `value` ..." in `text`; empty when there is none.
inline std::string TableValue(const std::string& text, const std::string& field) {
  const size_t row = text.find("\n| " + field + " | `");
  if (row == std::string::npos) return {};
  const size_t start = row + field.size() + 7;
  const size_t end = text.find('`', start);
  return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// The indented code lines of `text` that begin with `start`, without their indent.
inline std::vector<std::string> CodeLines(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("    " + start, 0) == 0) lines.push_back(line.substr(4));
  return lines;
}

// The first program named `name` in the directories of `path` (a PATH value) that may be run.
inline std::string FindOnPath(const std::string& name, const std::string& path) {
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs `program` with `words` as its arguments and the board's environment, as a board starts a
// door: in a session of its own (no console), in `dir` (when not empty), standard input from
// /dev/null, standard output and error to files, `keep_fd` (when >= 0) passed on as `as_fd`.
inline pid_t SpawnAsBoard(const std::string& program, std::vector<std::string> words, const std::string& dir,
                          const std::string& out_path, const std::string& err_path, int keep_fd, int as_fd) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&fa, keep_fd, as_fd);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s = BoardEnv();
  std::vector<char*> env;
  for (std::string& e : env_s) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return pid;
}

// A command line run as Synchronet (3.2x, on Linux) runs a native door's: it keeps 100 characters
// of the line; one holding any of <>|;" would go to the shell; otherwise the line is split at
// blanks and its first word run directly (from the start-up directory when it is there, else
// from PATH), in the start-up directory, standard input from /dev/null, standard output and error
// to files, the socket `keep_fd` passed on as descriptor `as_fd`. The process, or -1 with *error.
inline pid_t SynchronetExec(const std::string& line, const std::string& startup_dir, const std::string& out_path,
                            const std::string& err_path, int keep_fd, int as_fd, std::string* error) {
  constexpr size_t kBoardKeeps = 100;
  if (line.size() > kBoardKeeps) {
    *error = "a command line of " + std::to_string(line.size()) + " characters: the board keeps 100";
    return -1;
  }
  if (line.find_first_of("<>|;\"") != std::string::npos) {
    *error = "the board would run this line through a shell";
    return -1;
  }
  std::vector<std::string> words;
  for (size_t at = 0;;) {
    const size_t blank = line.find(' ', at);
    words.push_back(line.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  std::vector<std::string> env_s = BoardEnv();
  std::string path_value;
  for (const std::string& e : env_s)
    if (e.rfind("PATH=", 0) == 0) path_value = e.substr(5);
  std::string program = startup_dir + "/" + words[0];
  if (words[0].find('/') != std::string::npos) program = words[0];
  else if (access(program.c_str(), X_OK) != 0) program = FindOnPath(words[0], path_value);
  if (program.empty()) {
    *error = words[0] + " is not on PATH";
    return -1;
  }
  const pid_t pid = SpawnAsBoard(program, std::move(words), startup_dir, out_path, err_path, keep_fd, as_fd);
  if (pid < 0) *error = "cannot run " + program;
  return pid;
}

// Whether the vellora running in `cwd` (the door in its data directory) is the program file
// `built`, compared byte for byte through /proc/PID/exe; *seen says which program ran.
inline bool RunningDoorIs(const std::string& cwd, const std::string& built, std::string* seen) {
  std::error_code ec;
  const auto want = std::filesystem::canonical(cwd, ec);
  *seen = "no vellora running in " + cwd;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code e1, e2;
    const auto dir = std::filesystem::read_symlink(entry.path() / "cwd", e1);
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", e2);
    if (e1 || e2 || dir != want || exe.filename() != "vellora") continue;
    *seen = exe.string();
    return ReadFile(entry.path().string() + "/exe") == ReadFile(built);
  }
  return false;
}


// A command line run as a board runs it: /bin/sh -c LINE, in a session of its own (no console),
// standard input from /dev/null, standard output and error to files, `keep_fd` (when >= 0) passed
// on as descriptor `as_fd`.
inline pid_t SpawnShellLine(const std::string& line, const std::string& out_path, const std::string& err_path,
                            int keep_fd = -1, int as_fd = -1) {
  return SpawnAsBoard("/bin/sh", {"/bin/sh", "-c", line}, "", out_path, err_path, keep_fd, as_fd);
}

// Waits up to `ms` for `pid` to end: its exit code (128 + n for signal n), or nothing. `meanwhile`
// runs between looks (to keep reading the caller's side).
template <typename Meanwhile>
std::optional<int> WaitExit(pid_t pid, int ms, Meanwhile meanwhile) {
  const int64_t end = NowMs() + ms;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (NowMs() >= end) return std::nullopt;
    meanwhile();
  }
}

// Kills and reaps a process that is still running when a test gives up on it.
struct Reaper {
  pid_t pid = -1;
  ~Reaper() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The caller: inetutils telnet on a pty, its screen through libvterm.
struct TelnetCaller {
  static constexpr int kPatienceMs = 20000;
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
  bool Type(const std::string& keys) { return client.Write(keys); }
};

// Reads a socket into *got until it holds `needle` or `ms` pass; false at the time limit or when
// the far end closes first.
inline bool SocketReadUntil(int fd, const std::string& needle, int ms, std::string* got) {
  const int64_t end = NowMs() + ms;
  while (got->find(needle) == std::string::npos) {
    const int64_t left = end - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got->find(needle) != std::string::npos;
    got->append(buf, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace board
