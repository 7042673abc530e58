// The sysop's function keys on the local keyboard, and the DOS shell.
#pragma once

#include <cstdint>

// Reads a local key. An extended key is carried out here (F6/F7 take or give five minutes, F9
// ends the door, F10 chats, HOME turns the status page, ALT+D drops to the shell) and gives 0.
uint8_t LocalKey();
void DoorDosShell();
