// Runs a real program under a pseudo-terminal, as a sysop would on their terminal, for
// end-to-end tests: type keys at it, read everything it prints, wait for its exit code, kill it.
//
//   PtyRunner run;
//   ASSERT_TRUE(run.Start({.path = bin, .args = {"door.cfg", "/L"}, .cwd = dir,
//                          .env = PtyRunner::BaseEnv()}, &error)) << error;
//   ASSERT_TRUE(run.ReadUntil("name", 5000)) << run.Output();
//   run.Write("Sysop\r");
//   std::optional<int> code = run.WaitExit(5000);
//
// Everything is bounded: reads stop at a timeout, output is kept up to kMaxOutput bytes (older
// bytes are not dropped, later ones are), and the destructor kills and reaps the child.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PtyOptions {
  std::string path;               // the program
  std::vector<std::string> args;  // after argv[0] (which is `path`)
  std::string cwd;                // empty: stay where we are
  std::vector<std::string> env;   // the whole environment, "NAME=value" each
  int cols = 80;
  int rows = 25;
  // Started as a shell with job control starts `cmd &`: the program gets a process group of its
  // own while the shell's group keeps the terminal, until Foreground() (the shell's `fg`).
  bool background = false;
  // With `background`: the program starts with SIGTTOU ignored, as some launchers leave it.
  bool ignore_sigttou = false;
  // The terminal has stopped reading and is full before the program starts (a stalled ssh
  // session): it holds as many dots as it takes, ahead of anything the program writes.
  bool full = false;
};

class PtyRunner {
 public:
  static constexpr size_t kMaxOutput = 4 << 20;

  PtyRunner() = default;
  ~PtyRunner();
  PtyRunner(const PtyRunner&) = delete;
  PtyRunner& operator=(const PtyRunner&) = delete;

  // A small environment for a test run: PATH, HOME, LANG=C.UTF-8 and TERM (xterm-256color).
  static std::vector<std::string> BaseEnv();

  // Starts the program on a new pty (its controlling terminal). False with a reason if it could
  // not be started (a program that cannot be executed exits with code 127).
  bool Start(const PtyOptions& options, std::string* error);
  // Types bytes at the program. False when the pty is gone.
  bool Write(std::string_view bytes);
  // Reads what arrives until `needle` has appeared in Output() (counting what was read before)
  // or timeout_ms passes; true when it appeared.
  bool ReadUntil(std::string_view needle, int timeout_ms);
  // Reads what arrives for `ms` milliseconds (or until the program closes the pty).
  void ReadFor(int ms);
  // Everything read so far.
  const std::string& Output() const { return output_; }
  // Output since the last call of TakeNew (for feeding a terminal emulator piecewise).
  std::string TakeNew();

  // Waits up to timeout_ms for the program to end, reading its output meanwhile. The exit code,
  // 128 + n when killed by signal n, or nothing when it is still running.
  std::optional<int> WaitExit(int timeout_ms);
  void Kill(int signal_number);  // sends a signal (SIGKILL, SIGTERM, SIGHUP, ...)

  // A background program: waits up to timeout_ms, reading its output meanwhile, for it to be
  // stopped (by SIGTTOU, SIGTTIN, ...) and gives the signal, or nothing when it was not.
  std::optional<int> WaitStopped(int timeout_ms);
  // A background program that is stopped: hands it the terminal and continues it, as `fg` does.
  bool Foreground();
  // Started and not yet seen to end (WaitExit is what notices the end).
  // Started and not ended (looks without waiting).
  bool Running();
  pid_t pid() const { return pid_; }

  // The pty's modes now, and as they were when the program started.
  termios ModesNow() const;
  const termios& ModesAtStart() const { return modes_at_start_; }
  int master_fd() const { return master_; }

 private:
  // One read with up to wait_ms for data; false at end of file (the slave side is closed).
  bool ReadOnce(int wait_ms);
  void Reap(bool block);

  int master_ = -1;
  pid_t pid_ = -1;     // the program, or the shell in front of a background program
  pid_t job_ = -1;     // a background program (its process group has the same number)
  int status_fd_ = -1;   // the shell reports the job's number and its stops here
  int control_fd_ = -1;  // and takes `fg` from here
  std::optional<int> exit_code_;
  std::string output_;
  size_t taken_ = 0;
  bool eof_ = false;
  termios modes_at_start_{};
};

// True when both hold the same modes (flags, control characters and speeds).
bool SameModes(const termios& a, const termios& b);
