// Output helpers, menu keys, line input and the PAUSE prompts, all through the door runtime.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void Print(std::string_view s);
void PrintLine(std::string_view s);
void NewLine();
void ResetScreen();
void RepeatChar(uint8_t ch, int count);
void MenuChoice(char& key, std::string_view allowed);
char MenuChoice(std::string_view allowed);
void ReadLine(std::string& s, int max_len);
void PausePrompt();
void GreyPausePrompt();
void PlainPause();

// Menu command echo: the name in black on light grey at the prompt, then white, then 250 ms.
void CommandEcho(std::string_view name);
