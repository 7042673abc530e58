// Output helpers, menu keys, line input and the PAUSE prompts, all through the door runtime.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Door;

void Print(Door& door, std::string_view s);
void PrintLine(Door& door, std::string_view s);
void NewLine(Door& door);
void ResetScreen(Door& door);
void RepeatChar(Door& door, uint8_t ch, int count);
void MenuChoice(Door& door, char& key, std::string_view allowed);
char MenuChoice(Door& door, std::string_view allowed);
void ReadLine(Door& door, std::string& s, int max_len);
void PausePrompt(Door& door);
void GreyPausePrompt(Door& door);
void PlainPause(Door& door);

// Menu command echo: the name in black on light grey at the prompt, then white, then 250 ms.
void CommandEcho(Door& door, std::string_view name);
