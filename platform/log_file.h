// A log file shared by several processes: opened for appending, and every line written with one
// write() so lines of different nodes never interleave.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens (creating it, 0644 less the umask) for appending, close-on-exec. 0 or an errno value.
  int Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // One whole line (the caller ends it with "\n"). 0 or an errno value.
  int Append(std::string_view line);

 private:
  int fd_ = -1;
};

// The local date and time of day now, read from the system clock (for use before any platform is
// set up).
WallClock LocalWallClock();
