// The sysop's command shell: which interpreter, and running it on the sysop's terminal.
#pragma once

#include <functional>
#include <string>

// COMSPEC, else SHELL, else /bin/sh. A value from the environment is taken only when it is an
// absolute path to an executable regular file (`usable` decides; the real test by default), so
// a stray relative name can never pick up a program from the working directory.
std::string ChooseInterpreter(const char* comspec, const char* shell,
                              const std::function<bool(const std::string&)>& usable = {});

// Runs `path` with no arguments on the terminal `tty_fd` (as its standard input, output and
// error), with default signal handling in the child, and waits for it. While it runs, this
// process ignores SIGINT and SIGQUIT as a shell runner does; afterwards the terminal's
// foreground process group is ours again. False when it could not be started.
bool RunInterpreter(const std::string& path, int tty_fd);
