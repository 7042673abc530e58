// Door start-up: command line, configuration file, drop file or local logon, line, clock, screen;
// and the exit handler that puts everything back.
#pragma once

#include "door/command_line.h"
#include "door/config_file.h"
#include "door/exit_handler.h"
#include "door/startup_error.h"
#include "door/version.h"

struct Door;

void DoorStart(Door& door);
