#include "platform/linux_terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

std::string* gPutInto = nullptr;  // where tputs's characters go while Put runs

int PutInto(int c) {
  gPutInto->push_back(static_cast<char>(c));
  return c;
}

// Makes `t` the current terminal for the look-ups and tputs, and puts the previous one back.
class Current {
 public:
  explicit Current(void* t) : previous_(set_curterm(static_cast<TERMINAL*>(t))) {}
  ~Current() { set_curterm(previous_); }
  Current(const Current&) = delete;
  Current& operator=(const Current&) = delete;

 private:
  TERMINAL* previous_;
};

}  // namespace

std::shared_ptr<const Terminfo> Terminfo::Load(const char* term, int fd) {
  if (term == nullptr || *term == '\0') return nullptr;
  int err = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(term, fd, &err) != OK) {
    set_curterm(previous);
    return nullptr;
  }
  TERMINAL* loaded = set_curterm(previous);
  return std::shared_ptr<const Terminfo>(new Terminfo(loaded));
}

Terminfo::~Terminfo() {
  TERMINAL* previous = set_curterm(static_cast<TERMINAL*>(terminal_));
  del_curterm(static_cast<TERMINAL*>(terminal_));
  set_curterm(previous == terminal_ ? nullptr : previous);
}

int Terminfo::Number(const char* name) const {
  Current current(terminal_);
  return tigetnum(name);
}

bool Terminfo::Flag(const char* name) const {
  Current current(terminal_);
  return tigetflag(name) > 0;
}

std::string Terminfo::String(const char* name) const {
  Current current(terminal_);
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

std::string Terminfo::Put(const std::string& cap) const {
  std::string out;
  if (cap.empty()) return out;
  Current current(terminal_);
  gPutInto = &out;
  tputs(cap.c_str(), 1, PutInto);
  gPutInto = nullptr;
  return out;
}

std::string Terminfo::Param(const std::string& cap, int p1, int p2) const {
  std::string evaluated;
  {
    Current current(terminal_);
    const char* s = tiparm(cap.c_str(), p1, p2);
    if (s == nullptr) return {};
    evaluated = s;
  }
  return Put(evaluated);
}
