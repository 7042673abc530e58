// What kind of Linux line was opened, for tests and the status of a running door.
#pragma once

#include "platform/platform.h"

enum class LinuxLineKind {
  kModem,   // a tty whose modem lines can be read: carrier is DCD
  kPty,     // a tty without modem lines (a pty): carrier is "the far end has not hung up"
  kStream,  // stdio, an inherited socket, a TCP connection: carrier is "still open"
};
LinuxLineKind LinuxLineKindOf(const Line& line);
