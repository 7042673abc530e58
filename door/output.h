// Combined output: every byte goes to the caller's line and through the local interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/ansi_interpreter.h"
#include "platform/screen.h"

Screen& LocalScreen();
AnsiInterpreter& LocalInterpreter();

void DoorWrite(std::string_view s);
void DoorWriteLn(std::string_view s);
void DoorSetColor(int fg, int bg);
void DoorClearScreen();
void DoorGotoXY(int col, int row);
int DoorForeground();
int DoorBackground();
void RemoteWrite(std::string_view s);
void LocalWrite(std::string_view s);
void LocalSetColor(int fg, int bg);
void LocalAnsiChar(uint8_t c);

// Local screen only, bypassing the interpreter: the sysop's messages. Without a local console
// (--line=stdio, or no terminal) each line also goes to standard error as "vellora: ...".
void LocalConsoleWrite(std::string_view s);
void LocalConsoleWriteLn(std::string_view s);
bool SysopLinesToStderr();

// Screen rectangles in screen coordinates, inclusive; two bytes per cell, rows without gaps.
void SaveScreenRect(int x1, int y1, int x2, int y2, uint8_t* buffer);
void RestoreScreenRect(int x1, int y1, int x2, int y2, const uint8_t* buffer);
void ReplayScreen(const Screen::Image& saved, int col, int row, int fg, int bg);

// Sends pending line output and shows the screen on the sysop's display: before every wait.
void DoorPresent();
