// Door start-up: command line, configuration file, drop file or local logon, line, clock, screen;
// and the exit handler that puts everything back.
#pragma once

#include <string>

#include "door/command_line.h"
#include "door/config_file.h"
#include "door/exit_handler.h"

struct Door;

void DoorStart(Door& door);

// Two bells, the message and a line end on the local screen, then the door ends with code 0.
[[noreturn]] void DoorStartupError(Door& door, const std::string& message);

extern const char* const kVelloraVersion;
