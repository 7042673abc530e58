#include "termutil/prompts.h"

#include "door/input.h"
#include "door/output.h"
#include "platform/platform.h"
#include "termutil/colors.h"

void Print(std::string_view s) { DoorWrite(s); }
void PrintLine(std::string_view s) { DoorWriteLn(s); }
void NewLine() { DoorWriteLn(""); }

void ResetScreen() {
  ColorWhite();
  DoorClearScreen();
}

void RepeatChar(uint8_t ch, int count) {
  if (count < 0) return;
  // One write for the whole run: the same bytes reach both sides.
  DoorWrite(std::string(static_cast<size_t>(count) + 1, static_cast<char>(ch)));
}

void MenuChoice(char& key, std::string_view allowed) {
  for (;;) {
    key = static_cast<char>(DoorReadKey());
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 32);
    if (key != '\0' && allowed.find(key) != std::string_view::npos) return;
  }
}

char MenuChoice(std::string_view allowed) {
  char key = 0;
  MenuChoice(key, allowed);
  return key;
}

void ReadLine(std::string& s, int max_len) {
  std::string line;
  for (;;) {
    const uint8_t c = DoorReadKey();
    if (c == 13 || c == 14) break;
    if (c >= 32 && c <= 126) {
      if (static_cast<int>(line.size()) < max_len && line.size() < 255) {
        line += static_cast<char>(c);
        const char ch = static_cast<char>(c);
        Print(std::string_view(&ch, 1));
      }
    } else if (c == 8 || c == 127) {  // DEL: the backspace key of many of today's terminals
      if (!line.empty()) {
        Print("\b \b");
        line.pop_back();
      }
    } else if (c == 21 || c == 24) {
      while (!line.empty()) {
        line.pop_back();
        Print("\b \b");
      }
    }
  }
  s = line;
  NewLine();
}

namespace {

struct PromptColors {
  void (*bracket)();
  void (*square)();
  void (*word)();
  void (*lower)();
  void (*upper)();
};

constexpr int kFrameMs = 100;
constexpr const char* kFrames[8] = {"pAUSE", "PaUSE", "PAuSE", "PAUsE", "PAUSe", "PAUsE", "PAuSE", "PaUSE"};

void DropWaitingLocalKeys() {
  while (Plat().HasKeyboard() && Plat().KeyWaiting()) DoorReadKey();
}

void AnimatedPause(const PromptColors& colors) {
  DropWaitingLocalKeys();
  const int cx = LocalScreen().WhereX();
  const int cy = LocalScreen().WhereY();
  colors.bracket();
  Print("[");
  colors.square();
  Print("\xFE");
  colors.bracket();
  Print("] ");
  colors.word();
  const int px = LocalScreen().WhereX();
  const int py = LocalScreen().WhereY();
  Print("PAUSE");
  colors.bracket();
  Print(" [");
  colors.square();
  Print("\xFE");
  colors.bracket();
  Print("]");

  int64_t idle_start = 0;
  int strikes = 0;
  DoorWatchStart(&idle_start, &strikes);
  for (;;) {
    for (const char* frame : kFrames) {
      // Painted for the sysop every time; the caller gets what changed, when the line has room.
      DoorBeginUpdate();
      DoorGotoXY(px, py);
      // Runs of one case share one colour change: at most three per frame.
      const std::string_view letters(frame, 5);
      size_t i = 0;
      while (i < letters.size()) {
        const bool lower = letters[i] >= 'a';
        size_t j = i;
        while (j < letters.size() && (letters[j] >= 'a') == lower) ++j;
        (lower ? colors.lower : colors.upper)();
        Print(letters.substr(i, j - i));
        i = j;
      }
      DoorEndFrame(kFrameMs);
      DoorDelay(kFrameMs);
    }
    if (DoorKeyPressed()) break;
    DoorWatch(&idle_start, &strikes);
  }
  DoorReadKey();
  DoorGotoXY(cx, cy);
}

}  // namespace

void PausePrompt() {
  AnimatedPause({ColorRed, ColorWhite, ColorLightMagenta, ColorLightBlue, ColorBlue});
}

void GreyPausePrompt() {
  AnimatedPause({ColorBlackOnGray, ColorRedOnGray, ColorBlackOnGray, ColorWhiteOnGray, ColorBlackOnGray});
}

void PlainPause() {
  DropWaitingLocalKeys();
  Print("[ ] PAUSE [ ]");
  DoorReadKey();
}

void CommandEcho(std::string_view name) {
  ColorBlackOnGray();
  Print(name);
  ColorWhite();
  DoorDelay(250);
}
