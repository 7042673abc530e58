// What standard error is: a terminal (whose lines must end CR LF, since the door may have it in raw
// mode), and whether it is the terminal of standard input or output (a caller's, when the caller is
// on standard I/O).
#pragma once

#include <string_view>

bool StderrIsTerminal();
bool StderrIsTerminalOfStdio();

// Writes `line` and its line end to standard error at once: on a terminal the line arrives ended
// CR LF (the terminal adds the CR itself unless its output processing is off), elsewhere LF.
void StderrWriteLine(std::string_view line);
