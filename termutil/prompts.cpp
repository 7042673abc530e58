#include "termutil/prompts.h"

#include <string>

#include "door/caller_screen.h"
#include "door/door.h"
#include "door/input.h"
#include "door/output.h"
#include "platform/platform.h"
#include "termutil/colors.h"

void Print(Door& door, std::string_view s) { DoorWrite(door, s); }
void PrintLine(Door& door, std::string_view s) { DoorWriteLn(door, s); }
void NewLine(Door& door) { DoorWriteLn(door, ""); }

void ResetScreen(Door& door) {
  ColorWhite(door);
  DoorClearScreen(door);
}

void RepeatChar(Door& door, uint8_t ch, int count) {
  if (count < 0) return;
  // One write for the whole run: the same bytes reach both sides.
  DoorWrite(door, std::string(static_cast<size_t>(count) + 1, static_cast<char>(ch)));
}

void MenuChoice(Door& door, char& key, std::string_view allowed) {
  for (;;) {
    key = static_cast<char>(DoorReadKey(door));
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 32);
    if (key != '\0' && allowed.find(key) != std::string_view::npos) return;
  }
}

char MenuChoice(Door& door, std::string_view allowed) {
  char key = 0;
  MenuChoice(door, key, allowed);
  return key;
}

void ReadLine(Door& door, std::string& s, int max_len) {
  std::string line;
  for (;;) {
    const uint8_t c = DoorReadKey(door);
    if (c == 13 || c == 14) break;
    if (c >= 32 && c <= 126) {
      if (static_cast<int>(line.size()) < max_len && line.size() < 255) {
        line += static_cast<char>(c);
        const char ch = static_cast<char>(c);
        Print(door, std::string_view(&ch, 1));
      }
    } else if (c == 8 || c == 127) {  // DEL: the backspace key of many of today's terminals
      if (!line.empty()) {
        Print(door, "\b \b");
        line.pop_back();
      }
    } else if (c == 21 || c == 24) {
      while (!line.empty()) {
        line.pop_back();
        Print(door, "\b \b");
      }
    }
  }
  s = line;
  NewLine(door);
}

namespace {

struct PromptColors {
  void (*bracket)(Door&);
  void (*square)(Door&);
  void (*word)(Door&);
  void (*lower)(Door&);
  void (*upper)(Door&);
};

constexpr int kFrameMs = 100;
constexpr const char* kFrames[8] = {"pAUSE", "PaUSE", "PAuSE", "PAUsE", "PAUSe", "PAUsE", "PAuSE", "PaUSE"};

void DropWaitingLocalKeys(Door& door) {
  while (Plat().HasKeyboard() && Plat().KeyWaiting()) DoorReadKey(door);
}

// A place on the caller's screen and the same place on the sysop's window. They differ on the
// caller's row 24, which the window (rows 1-23, the status line below) shows on its last row.
struct PromptPlace {
  int col, row;              // the caller's
  int local_col, local_row;  // the sysop's
};

PromptPlace PlaceHere(Door& door) {
  PromptPlace p{door.local.WhereX(), door.local.WhereY(), door.local.WhereX(), door.local.WhereY()};
  const CallerScreen& wanted = door.model.wanted;
  if (CallerIsRemote(door) && wanted.CursorKnown() && !wanted.WrapPending()) {
    p.col = wanted.Col();
    p.row = wanted.Row();
  }
  return p;
}

void MoveTo(Door& door, const PromptPlace& p) {
  DoorGotoXY(door, p.col, p.row);
  if (door.local.WhereX() != p.local_col || door.local.WhereY() != p.local_row)
    LocalWrite(door, "\x1b[" + std::to_string(p.local_row) + ";" + std::to_string(p.local_col) + "H");
}

void AnimatedPause(Door& door, const PromptColors& colors) {
  DropWaitingLocalKeys(door);
  const PromptPlace start = PlaceHere(door);
  colors.bracket(door);
  Print(door, "[");
  colors.square(door);
  Print(door, "\xFE");
  colors.bracket(door);
  Print(door, "] ");
  colors.word(door);
  const PromptPlace word = PlaceHere(door);
  Print(door, "PAUSE");
  colors.bracket(door);
  Print(door, " [");
  colors.square(door);
  Print(door, "\xFE");
  colors.bracket(door);
  Print(door, "]");

  int64_t idle_start = 0;
  int strikes = 0;
  DoorWatchStart(door, &idle_start, &strikes);
  for (;;) {
    for (const char* frame : kFrames) {
      // Painted for the sysop every time; the caller gets what changed, when the line has room.
      DoorBeginUpdate(door);
      MoveTo(door, word);
      // Runs of one case share one colour change: at most three per frame.
      const std::string_view letters(frame, 5);
      size_t i = 0;
      while (i < letters.size()) {
        const bool lower = letters[i] >= 'a';
        size_t j = i;
        while (j < letters.size() && (letters[j] >= 'a') == lower) ++j;
        (lower ? colors.lower : colors.upper)(door);
        Print(door, letters.substr(i, j - i));
        i = j;
      }
      DoorEndFrame(door, kFrameMs);
      DoorDelay(door, kFrameMs);
    }
    if (DoorKeyPressed(door)) break;
    DoorWatch(door, &idle_start, &strikes);
  }
  DoorReadKey(door);
  MoveTo(door, start);
}

}  // namespace

void PausePrompt(Door& door) {
  AnimatedPause(door, {ColorRed, ColorWhite, ColorLightMagenta, ColorLightBlue, ColorBlue});
}

void GreyPausePrompt(Door& door) {
  AnimatedPause(door, {ColorBlackOnGray, ColorRedOnGray, ColorBlackOnGray, ColorWhiteOnGray, ColorBlackOnGray});
}

void PlainPause(Door& door) {
  DropWaitingLocalKeys(door);
  Print(door, "[ ] PAUSE [ ]");
  DoorReadKey(door);
}

void CommandEcho(Door& door, std::string_view name) {
  ColorBlackOnGray(door);
  Print(door, name);
  ColorWhite(door);
  DoorDelay(door, 250);
}
