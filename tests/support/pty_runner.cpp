#include "tests/support/pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PtyRunner::~PtyRunner() {
  if (job_ > 0 && !exit_code_) ::kill(-job_, SIGKILL);
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) ::close(master_);
  if (status_fd_ >= 0) ::close(status_fd_);
  if (control_fd_ >= 0) ::close(control_fd_);
}

namespace {

// Writes dots into the terminal until it takes no more. The kernel hands what is written on to
// the reading side a moment later, which can make room again: full is when two tries a moment
// apart take nothing.
void FillTerminal(int slave) {
  const int flags = fcntl(slave, F_GETFL);
  fcntl(slave, F_SETFL, flags | O_NONBLOCK);
  const std::string dots(4096, '.');
  for (int empty = 0, tries = 0; empty < 2 && tries < 4096; ++tries) {
    if (::write(slave, dots.data(), dots.size()) > 0) {
      empty = 0;
      continue;
    }
    ++empty;
    poll(nullptr, 0, 50);
  }
  fcntl(slave, F_SETFL, flags);  // the program gets the terminal as it would be
}

// The forked child when the program runs in the background: a minimal job-control shell. Only
// async-signal-safe calls from here on.
[[noreturn]] void RunAsShell(char* const argv[], char* const envp[], const char* cwd, bool ignore_ttou, int status_fd,
                            int control_fd) {
  // Shells block SIGTTOU so that handing the terminal back and forth never stops them.
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  const pid_t job = fork();
  if (job < 0) _exit(125);
  if (job == 0) {
    setpgid(0, 0);
    if (ignore_ttou) signal(SIGTTOU, SIG_IGN);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (cwd[0] != '\0' && chdir(cwd) != 0) _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  setpgid(job, job);  // both sides, so neither can run ahead of it
  char hello[1 + sizeof(pid_t)] = {'P'};
  std::memcpy(hello + 1, &job, sizeof job);
  [[maybe_unused]] ssize_t w = write(status_fd, hello, sizeof hello);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(job, &status, WUNTRACED);
    if (r < 0) {
      if (errno == EINTR) continue;
      _exit(125);
    }
    if (WIFSTOPPED(status)) {
      const char stopped[2] = {'S', static_cast<char>(WSTOPSIG(status))};
      w = write(status_fd, stopped, sizeof stopped);
      char c = 0;
      while (read(control_fd, &c, 1) < 0 && errno == EINTR) {
      }
      if (c == 'F') tcsetpgrp(STDIN_FILENO, job);
      kill(-job, SIGCONT);
      continue;
    }
    tcsetpgrp(STDIN_FILENO, getpgrp());
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

}  // namespace

std::vector<std::string> PtyRunner::BaseEnv() {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
  const char* home = std::getenv("HOME");
  env.push_back(std::string("HOME=") + (home ? home : "/tmp"));
  const bool have_256 = std::filesystem::exists("/usr/share/terminfo/x/xterm-256color") ||
                        std::filesystem::exists("/lib/terminfo/x/xterm-256color");
  env.push_back(have_256 ? "TERM=xterm-256color" : "TERM=xterm");
  return env;
}

bool PtyRunner::Start(const PtyOptions& options, std::string* error) {
  if (pid_ > 0) {
    if (error) *error = "already started";
    return false;
  }
  // Build everything the child needs before forking: after fork only async-signal-safe calls.
  std::vector<std::string> args;
  args.push_back(options.path);
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = options.env;
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The modes a fresh terminal has: cooked, echo, signals.
  termios modes{};
  modes.c_iflag = ICRNL | IXON | IUTF8;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD;
  modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  modes.c_cc[VINTR] = 3;
  modes.c_cc[VQUIT] = 28;
  modes.c_cc[VERASE] = 127;
  modes.c_cc[VKILL] = 21;
  modes.c_cc[VEOF] = 4;
  modes.c_cc[VSUSP] = 26;
  modes.c_cc[VMIN] = 1;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(options.cols);
  ws.ws_row = static_cast<unsigned short>(options.rows);

  int status_pipe[2] = {-1, -1}, control_pipe[2] = {-1, -1};
  if (options.background && (pipe2(status_pipe, O_CLOEXEC) != 0 || pipe2(control_pipe, O_CLOEXEC) != 0)) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {status_pipe[0], status_pipe[1], control_pipe[0], control_pipe[1]})
      if (fd >= 0) ::close(fd);
    return false;
  }

  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, &modes, &ws) != 0) {
    if (error) *error = std::string("openpty: ") + std::strerror(errno);
    for (int fd : {status_pipe[0], status_pipe[1], control_pipe[0], control_pipe[1]})
      if (fd >= 0) ::close(fd);
    return false;
  }
  // Other programs started meanwhile (tests start several) must not hold this pty open.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // Read before the program runs: once it does, it may already have set its own modes.
  tcgetattr(master, &modes_at_start_);
  if (options.full) FillTerminal(slave);
  const pid_t pid = fork();
  if (pid < 0) {
    if (error) *error = std::string("fork: ") + std::strerror(errno);
    close(master);
    close(slave);
    return false;
  }
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(125);
    if (options.background) RunAsShell(argv.data(), envp.data(), options.cwd.c_str(), options.ignore_sigttou, status_pipe[1],
                                        control_pipe[0]);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  master_ = master;
  pid_ = pid;
  if (options.background) {
    ::close(status_pipe[1]);
    ::close(control_pipe[0]);
    status_fd_ = status_pipe[0];
    control_fd_ = control_pipe[1];
    char hello[1 + sizeof(pid_t)];
    pollfd p{status_fd_, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0 || ::read(status_fd_, hello, sizeof hello) != sizeof hello || hello[0] != 'P') {
      if (error) *error = "the shell did not start the program";
      return false;
    }
    std::memcpy(&job_, hello + 1, sizeof job_);
  }
  return true;
}

std::optional<int> PtyRunner::WaitStopped(int timeout_ms) {
  if (status_fd_ < 0) return std::nullopt;
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    ReadOnce(0);
    pollfd p{status_fd_, POLLIN, 0};
    const int64_t left = deadline - NowMs();
    if (poll(&p, 1, static_cast<int>(std::clamp<int64_t>(left, 0, 20))) > 0) {
      char stopped[2];
      if (::read(status_fd_, stopped, sizeof stopped) != sizeof stopped || stopped[0] != 'S') return std::nullopt;
      ReadOnce(0);
      return static_cast<unsigned char>(stopped[1]);
    }
    if (left <= 0 || !Running()) return std::nullopt;
  }
}

bool PtyRunner::Foreground() {
  return control_fd_ >= 0 && ::write(control_fd_, "F", 1) == 1;
}

bool PtyRunner::Write(std::string_view bytes) {
  const int64_t deadline = NowMs() + 5000;
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (NowMs() > deadline) return false;
      ReadOnce(10);  // a program that is not reading may be waiting for us to read
    } else {
      return false;
    }
  }
  return true;
}

bool PtyRunner::ReadOnce(int wait_ms) {
  if (eof_ || master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  const int ready = poll(&p, 1, wait_ms < 0 ? 0 : wait_ms);
  if (ready <= 0) return true;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      const size_t room = kMaxOutput - std::min(kMaxOutput, output_.size());
      output_.append(buf, std::min(room, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    eof_ = true;  // EIO: every slave descriptor is closed
    return false;
  }
}

bool PtyRunner::ReadUntil(std::string_view needle, int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    if (output_.find(needle) != std::string::npos) return true;
    const int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    if (!ReadOnce(static_cast<int>(std::min<int64_t>(left, 50)))) {
      return output_.find(needle) != std::string::npos;
    }
  }
}

void PtyRunner::ReadFor(int ms) {
  const int64_t deadline = NowMs() + ms;
  for (int64_t left = ms; left > 0; left = deadline - NowMs())
    if (!ReadOnce(static_cast<int>(std::min<int64_t>(left, 50)))) break;
}

std::string PtyRunner::TakeNew() {
  std::string fresh = output_.substr(taken_);
  taken_ = output_.size();
  return fresh;
}

void PtyRunner::Reap(bool block) {
  if (pid_ <= 0 || exit_code_) return;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) exit_code_ = 128 + WTERMSIG(status);
  } else if (r < 0) {
    exit_code_ = -1;
  }
}

std::optional<int> PtyRunner::WaitExit(int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    Reap(false);
    if (exit_code_) {
      ReadOnce(0);  // what it printed last
      return exit_code_;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0) return std::nullopt;
    if (!ReadOnce(static_cast<int>(std::min<int64_t>(left, 20)))) {
      // The pty is closed but the process may take a moment longer to end.
      ::usleep(5000);
    }
  }
}

bool PtyRunner::Running() {
  Reap(false);
  return pid_ > 0 && !exit_code_;
}

void PtyRunner::Kill(int signal_number) {
  if (pid_ > 0 && !exit_code_) ::kill(job_ > 0 ? job_ : pid_, signal_number);
}

termios PtyRunner::ModesNow() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

bool SameModes(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
    return false;
  if (std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) != 0) return false;
  return cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}
