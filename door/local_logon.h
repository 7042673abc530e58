// A local logon (/L): the sysop gives a name at the console, and no drop file is read.
#pragma once

struct Door;

// Asks for the name until one is given; ends the door when there is no local keyboard.
void DoorLocalLogon(Door& door);
