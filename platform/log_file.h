// A log file shared by several processes: opened for appending, and every line written with one
// write() so lines of different nodes never interleave. Nothing here ever blocks the door: a FIFO
// nobody reads, or whose reader stopped, makes the open or the write fail at once instead of
// waiting, and a line the disk has no room for is written whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens (creating it, 0644 less the umask) for appending, close-on-exec, without waiting: a FIFO
  // with no reader is ENXIO. 0 or an errno value.
  int Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // One whole line (the caller ends it with "\n"). 0 or an errno value: EAGAIN when the file
  // would block (a FIFO whose reader takes no more), EPIPE when a FIFO's reader has gone,
  // ENOSPC when the line did not fit whole (nothing of it is left in the file).
  int Append(std::string_view line);

 private:
  int fd_ = -1;
  bool regular_ = false;
  // A piece of a line is left at the end of the file (it could not be taken back safely): the next
  // line starts on a line of its own.
  bool cut_ = false;
};

// The local date and time of day now, read from the system clock (for use before any platform is
// set up).
WallClock LocalWallClock();
