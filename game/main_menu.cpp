#include "game/main_menu.h"

#include "door/caller_data.h"
#include "door/output.h"
#include "game/club.h"
#include "game/info_screens.h"
#include "game/slot_machine.h"
#include "game/sysop_menu.h"
#include "records/game_records.h"
#include "screens/screens.h"
#include "termutil/prompts.h"

bool CallerIsSysop() { return gCaller.SecurityLevel >= gRecords.State.SecLevel; }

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
