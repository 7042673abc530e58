// The sysop's terminal on Linux: its descriptor, its modes (raw while the door runs, exactly as
// found otherwise), its size, and the resize signal turned into something poll() can wait on.
#pragma once

#include <termios.h>

#include "platform/files.h"

class SysopTerminal {
 public:
  // Takes `fd` (a tty, close-on-exec). Remembers its modes as found.
  explicit SysopTerminal(FileHandle fd);
  ~SysopTerminal();
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  int Fd() const { return fd_.Fd(); }
  // Keys byte by byte without echo, signals or flow control; reads never block (VMIN = VTIME = 0).
  // Started in the background of a shell, the door first waits, stopped, until it is brought to
  // the foreground, and takes the modes as found then. False when the terminal stays another
  // process group's (an orphaned group, or SIGTTOU ignored): then nothing of it was changed.
  bool EnterRaw();
  // The modes as found. Safe to call again.
  void LeaveRaw();
  bool Raw() const { return raw_; }
  // Columns and rows; 80 x 25 when the size cannot be read.
  void Size(int* cols, int* rows) const;
  // Writes what the terminal takes now, never waiting: the count, or -1 when it is gone.
  long WriteSome(const char* data, size_t n);
  // The descriptor is non-blocking for the door; a shell gets it blocking.
  void SetBlocking(bool blocking);

 private:
  // True once the terminal is ours to change, after waiting for it if another group has it.
  bool WaitForForeground(bool* waited);

  FileHandle fd_;
  termios saved_{};
  bool have_saved_ = false;
  bool raw_ = false;
};

// SIGWINCH as a readable pipe (so poll() wakes for it) and a flag. One per process.
class ResizeWatch {
 public:
  ResizeWatch();
  ~ResizeWatch();
  ResizeWatch(const ResizeWatch&) = delete;
  ResizeWatch& operator=(const ResizeWatch&) = delete;
  int Fd() const;  // read end, -1 when the pipe could not be made
  // True once for every burst of resizes since the last call; drains the pipe.
  bool Take();

 private:
  bool owner_ = false;  // the one that installed the handler
};
