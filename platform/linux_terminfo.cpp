#include "platform/linux_terminfo.h"

#include <curses.h>
#include <term.h>

bool ReadTerminfo(const char* term, int fd, TerminfoEntry* entry) {
  if (term == nullptr || *term == '\0') return false;
  int err = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(term, fd, &err) != OK) {
    set_curterm(previous);
    return false;
  }
  static const char* const kNames[] = {"sgr0", "bold", "blink", "rev", "clear", "civis", "cnorm",
                                       "bel",  "cup",  "setaf", "setab"};
  entry->colors = tigetnum("colors");
  entry->xenl = tigetflag("xenl") > 0;
  for (const char* name : kNames) {
    const char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) entry->strings[name] = value;
  }
  // Everything needed is copied; the loaded entry is not kept.
  TERMINAL* loaded = set_curterm(previous);
  del_curterm(loaded);
  return true;
}

std::string TerminfoParam(const std::string& cap, int p1, int p2) {
  const char* s = tiparm(cap.c_str(), p1, p2);
  return s ? std::string(s) : std::string();
}
