// The caller's line on Linux: a tty set raw with termios (a real serial port or a pty), standard
// input and output, an inherited connected socket, or a TCP connection. Every descriptor is
// non-blocking and close-on-exec, so a shell started by the sysop never inherits the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux_line_kind.h"
#include "platform/linux_line_speed.h"
#include "platform/platform.h"

// Opens the line chosen by `spec`; for LineKind::kDefault, COM `com_port` (1-4) is /dev/ttyS<n-1>.
// Returns null with a reason when it cannot be opened.
std::unique_ptr<Line> OpenLinuxLine(const LineSpec& spec, int com_port, std::string* error);

// Wraps a line in telnet (libtelnet): commands and subnegotiations are taken out of what the
// caller sends, IAC IAC is 0xFF both ways, CR NUL and CR LF are one CR; the door offers WILL ECHO,
// WILL SUPPRESS-GO-AHEAD and binary both ways. Null with a reason when it cannot be set up.
// `now_ms` reads the monotonic clock in milliseconds (the system's when empty).
std::unique_ptr<Line> MakeTelnetLine(std::unique_ptr<Line> inner, std::string* error,
                                     std::function<int64_t()> now_ms = {});
