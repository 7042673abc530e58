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
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_runner.h"
#include "tests/support/vterm_screen.h"

namespace board {

inline const std::string kDoorBin = std::string(VELLORA_BIN_DIR) + "/vellora";
inline const std::string kReadme = std::string(VELLORA_FIXTURES) + "/../../README.md";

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

// The README's command line that begins with `start` (an indented code line), the board's
// directories moved under `root` (/bbs/doors/vellora -> root/data, /bbs/node -> root/node,
// /bbs/logs -> root/logs) and the placeholders given. Empty when the README has no such line.
inline std::string ReadmeLine(const std::string& start, const std::string& root, const std::string& node,
                              const std::string& port = "", const std::string& handle = "") {
  std::istringstream in(ReadFile(kReadme));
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

// The environment a board gives its doors: the built door first on PATH.
inline std::vector<std::string> BoardEnv() {
  std::vector<std::string> env = PtyRunner::BaseEnv();
  for (std::string& e : env)
    if (e.rfind("PATH=", 0) == 0) e = "PATH=" + std::string(VELLORA_BIN_DIR) + ":" + e.substr(5);
  return env;
}

// A command line run as a board runs it: /bin/sh -c LINE, in a session of its own (no console),
// standard input from /dev/null, standard output and error to files, `keep_fd` (when >= 0) passed
// on as descriptor `as_fd`.
inline pid_t SpawnShellLine(const std::string& line, const std::string& out_path, const std::string& err_path,
                            int keep_fd = -1, int as_fd = -1) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&fa, keep_fd, as_fd);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string a0 = "/bin/sh", a1 = "-c", a2 = line;
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  std::vector<std::string> env_s = BoardEnv();
  std::vector<char*> env;
  for (std::string& e : env_s) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", &fa, &attr, argv, env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return pid;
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
