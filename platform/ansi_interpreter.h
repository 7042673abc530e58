// The local ANSI interpreter: a pure function of its state and one byte, drawing into a Screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ansi_tokenizer.h"
#include "platform/screen.h"

struct AnsiInterpreter {
  AnsiTokenizer Tokens;
  int SavedCursorRow = 1;
  int SavedCursorCol = 1;

  void Feed(Screen& screen, uint8_t c);
};

// "\e[0;...m" for a PC attribute: reset, blink, bold, foreground, background.
std::string AnsiColorSequence(uint8_t attribute);
// The SGR sequence for `attr` from a reset: "\e[0", then bold, blink, foreground and background
// where they differ from light grey on black, then "m".
std::string SgrResetForm(int attr);
// The shortest SGR change from `from` (-1: unknown) to `to`, from a reset or adding to `from`.
std::string SgrStep(int from, int to);
