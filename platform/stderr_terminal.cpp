#include "platform/stderr_terminal.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  if (!isatty(a) || !isatty(b) || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_rdev == sb.st_rdev;
}

}  // namespace

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StderrIsTerminalOfStdio() {
  return SameTerminal(STDERR_FILENO, STDIN_FILENO) || SameTerminal(STDERR_FILENO, STDOUT_FILENO);
}

void StderrWriteLine(std::string_view line) {
  std::string text(line);
  // A terminal whose output processing is off (raw, as the door leaves a caller's) moves down a
  // line without going back to the left on LF alone; one that has it on adds the CR itself.
  termios t{};
  const bool adds_cr = tcgetattr(STDERR_FILENO, &t) == 0 && (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
  text += StderrIsTerminal() && !adds_cr ? "\r\n" : "\n";
  std::fflush(stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
