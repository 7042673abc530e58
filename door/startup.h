// Door start-up: command line, configuration file, drop file or local logon, line, clock, screen;
// and the exit handler that puts everything back.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Door;
struct DoorConfig;

// Takes the long options out of argv; returns false (after printing) when the program should stop
// at once with *exit_code (--help, --version, a bad option).
bool ParseCommandLine(int argc, char** argv, DoorConfig& config, int* exit_code);
void DoorStart(Door& door);
void ReadDoorConfig(Door& door);
void DoorExitHandler(Door& door);

// Runs body, catches every ending, runs DoorExitHandler exactly once, returns the exit code.
// A run-time error's report is shown on the local screen and kept in door.last_report for main
// to print on standard error once the sysop's terminal is back.
int RunDoorProgram(Door& door, const std::function<void()>& body);

// Two bells, the message and a line end on the local screen, then the door ends with code 0.
[[noreturn]] void DoorStartupError(Door& door, const std::string& message);

extern const char* const kVelloraVersion;
