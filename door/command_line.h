// The door's command line: the classic arguments (CONFIG, /L or an IRQ) and the long options.
#pragma once

struct DoorConfig;

// Takes the long options out of argv into `config` (`--opt value` as `--opt=value`); returns false
// (after printing) when the program should stop at once with *exit_code (--help or -h, --version,
// a bad option).
bool ParseCommandLine(int argc, char** argv, DoorConfig& config, int* exit_code);

// The first line of the usage, for messages that point to it.
extern const char* const kDoorUsageLine;
