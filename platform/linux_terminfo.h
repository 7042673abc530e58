// The few terminfo look-ups the display needs, kept in one file: <term.h> defines hundreds of
// macros (clear, lines, columns, ...) that must not leak into other code.
#pragma once

#include <map>
#include <string>

struct TerminfoEntry {
  int colors = -1;                          // -1 when not given
  bool xenl = false;
  std::map<std::string, std::string> strings;  // capability name -> value, present ones only
};

// Reads `term`'s entry (setupterm on `fd`). False when the terminal type is unknown.
bool ReadTerminfo(const char* term, int fd, TerminfoEntry* entry);

// A parameterised capability evaluated with up to two numbers.
std::string TerminfoParam(const std::string& cap, int p1, int p2 = 0);
