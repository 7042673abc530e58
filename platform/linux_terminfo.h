// The terminfo entry of the sysop's terminal, kept in one file: <term.h> defines hundreds of
// macros (clear, lines, columns, ...) that must not leak into other code.
#pragma once

#include <memory>
#include <string>

// An entry kept loaded for the run: every capability goes out through tputs, which turns its
// padding ("$<5>") into what this terminal needs (pad characters, or nothing where it has xon/xoff
// flow control) instead of letting it reach the screen as text.
class Terminfo {
 public:
  // Loads `term`'s entry (setupterm on `fd`); null when the terminal type is unknown.
  static std::shared_ptr<const Terminfo> Load(const char* term, int fd);
  ~Terminfo();
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  int Number(const char* name) const;       // -1 when not given
  bool Flag(const char* name) const;
  std::string String(const char* name) const;  // as stored, padding and all; empty when not given

  // The bytes tputs sends for `cap`, and for a parameterised one evaluated with up to two numbers.
  std::string Put(const std::string& cap) const;
  std::string Param(const std::string& cap, int p1, int p2 = 0) const;

 private:
  explicit Terminfo(void* terminal) : terminal_(terminal) {}
  void* terminal_;  // ncurses' TERMINAL, which <term.h> alone may name
};
