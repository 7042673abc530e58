// The door configuration file named on the command line: its five lines, and the drop file or
// local logon that line 1 and the classic arguments choose.
#pragma once

struct Door;

// Reads the configuration into door.config and fills the caller data (drop file or local logon),
// or tells the sysop what is wrong and ends the door.
void ReadDoorConfig(Door& door);
