// The end of every run: the goodbye, the line closed, the status rows cleared, the exit code.
#pragma once

#include <functional>

struct Door;

void DoorExitHandler(Door& door);

// Runs body, catches every ending, runs DoorExitHandler exactly once, returns the exit code.
// A run-time error's report is shown on the local screen and kept in door.last_report for main
// to print on standard error once the sysop's terminal is back.
int RunDoorProgram(Door& door, const std::function<void()>& body);
