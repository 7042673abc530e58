#include "game/run_game.h"

#include <string>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/startup.h"
#include "termutil/colors.h"
#include "termutil/format.h"
#include "termutil/prompts.h"

void ShowLocalInfo() {
  DoorSetColor(7, 0);
  // The player count joins when the player file does.
  const int players = 0;
  LocalConsoleWriteLn("Comport                   : " + std::to_string(gCaller.ComPort));
  LocalConsoleWriteLn("Locked Port Rate          : " + std::to_string(gConfig.LockedRate));
  LocalConsoleWriteLn("Total Players in DataBase : " + std::to_string(players));
  LocalConsoleWriteLn("Current Date is           : " + TodayString());
}

void RefuseNoAnsi() {
  for (int i = 0; i < 10; ++i) NewLine();
  PrintLine(CenterText("I'm sorry....  but you MUST have ANSi to Play Vellora !!"));
  PrintLine(CenterText("If possible, switch your setting in the BBS to ANSi and re-enter."));
  PrintLine(CenterText("Thank You !"));
  NewLine();
  NewLine();
  Print(std::string(33, ' '));
  PlainPause();
}

void ShowVersionLine() {
  Print(std::string(30, ' '));
  ColorCyan();
  Print("Version ");
  ColorWhite();
  Print(":  ");
  ColorLightCyan();
  PrintLine("v1.4");
  Print(std::string(31, ' '));
  PausePrompt();
}

void ShowSignOff() {
  for (int i = 0; i < 8; ++i) NewLine();
  ColorCyan();
  Print("Vellora ");
  ColorLightCyan();
  PrintLine("v1.4 ");
  ColorCyan();
  Print("Compiled ");
  ColorWhite();
  Print(": ");
  ColorCyan();
  PrintLine("07/xx/93");
}

void RunGame() {
  DoorStart();
  ShowLocalInfo();
  if (!gCaller.AnsiEnabled) {
    RefuseNoAnsi();
    EndProgram(0);
  }
  // Records, the title banner, the allowance check, the menus and the end-of-play menu join here.
  ShowVersionLine();
  ShowSignOff();
  EndProgram(0);
}
