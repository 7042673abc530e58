#include "platform/linux_shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// SIGINT and SIGQUIT ignored for the life of the object, as system() does.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &old_int_);
    sigaction(SIGQUIT, &ign, &old_quit_);
  }
  ~IgnoreInterrupts() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// A shell with job control moves itself to a process group of its own and takes the terminal;
// when it ends, the terminal must be ours again or our next read would stop us.
void TakeTerminalBack(int tty_fd) {
  const pid_t ours = getpgrp();
  if (tcgetpgrp(tty_fd) == ours) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(tty_fd, ours);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

std::string ChooseInterpreter(const char* comspec, const char* shell,
                              const std::function<bool(const std::string&)>& usable) {
  const auto ok = [&](const char* value) {
    if (value == nullptr || value[0] != '/') return false;
    return usable ? usable(value) : IsExecutableFile(value);
  };
  if (ok(comspec)) return comspec;
  if (ok(shell)) return shell;
  return "/bin/sh";
}

bool RunInterpreter(const std::string& path, int tty_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  if (tty_fd >= 0) {
    for (int target = 0; target <= 2; ++target) posix_spawn_file_actions_adddup2(&actions, tty_fd, target);
  }
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
    sigaddset(&defaults, sig);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  IgnoreInterrupts ignore;
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (tty_fd >= 0) TakeTerminalBack(tty_fd);
  return true;
}
