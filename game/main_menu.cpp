#include "game/main_menu.h"

#include "door/caller_data.h"
#include "door/output.h"
#include "game/club.h"
#include "game/info_screens.h"
#include "game/record_store.h"
#include "game/slot_machine.h"
#include "game/sysop_menu.h"
#include "records/game_records.h"
#include "screens/screens.h"
#include "termutil/prompts.h"

bool CallerIsSysop() {
  // Level 0 is a new install's: nobody has set it yet. Every caller's level reaches it, so only
  // the sysop at the console (a local caller) may have the menu until it is set; a remote caller
  // could otherwise take the game's settings as the first to find the key.
  if (gRecords.State.SecLevel == 0) return !CallerIsRemote();
  return gCaller.SecurityLevel >= gRecords.State.SecLevel;
}

void MainMenu() {
  for (;;) {
    const bool sysop = CallerIsSysop();
    if (sysop)
      DrawMainMenuSysop();
    else
      DrawMainMenuPlayer();
    DoorGotoXY(34, 17);
    switch (MenuChoice(sysop ? "P?ICYHQS" : "P?ICYHQ")) {
      case '?':
        CommandEcho("Redraw Screen");
        break;
      case 'P':
        CommandEcho("Play Vellora");
        SlotMachine();
        return;
      case 'I':
        CommandEcho("Instructions");
        DrawInstructions();
        break;
      case 'C':
        CommandEcho("Payoff Chart");
        DrawPayoffChart();
        break;
      case 'Y':
        CommandEcho("Your Info");
        ShowYourInfo();
        break;
      case 'H':
        CommandEcho("High Scores");
        ShowHighScores();
        ShowHallOfFame();
        break;
      case 'S':
        CommandEcho("Sysop Menu");
        SysopMenu();
        break;
      case 'Q':
        CommandEcho("Quit Vellora");
        return;
    }
  }
}
