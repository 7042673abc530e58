// The sysop's status line on rows 24-25, the sysop's function keys and the DOS shell.
#pragma once

#include <cstdint>

extern bool StatusHelpPage;

void DoorStatusLine(bool clear);
uint8_t LocalKey();
void HideCursor();
void RestoreCursor();
void DoorDosShell();
