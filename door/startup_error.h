// How start-up stops: the message on the sysop's screen (and the log), then the end of the door.
#pragma once

#include <string>

struct Door;

// Two bells, the message and a line end on the local screen, then the door ends with code 0.
[[noreturn]] void DoorStartupError(Door& door, const std::string& message);

// A log that could not be opened, told once as a sysop line where the sysop will see it: after the
// screen is set up, or before a start-up error that comes first.
void DoorTellLogProblem(Door& door);
