#include "game/main_menu.h"

#include "door/caller_data.h"
#include "door/door.h"
#include "door/output.h"
#include "game/club.h"
#include "game/info_screens.h"
#include "game/record_store.h"
#include "game/slot_machine.h"
#include "game/sysop_menu.h"
#include "game/visit_state.h"
#include "records/game_records.h"
#include "screens/screens.h"
#include "termutil/prompts.h"

bool CallerIsSysop(Visit& visit) {
  // Level 0 is a new install's: nobody has set it yet. Every caller's level reaches it, so only
  // the sysop at the console (a local caller) may have the menu until it is set; a remote caller
  // could otherwise take the game's settings as the first to find the key.
  if (visit.records.State.SecLevel == 0) return !CallerIsRemote(visit.door);
  return visit.door.caller.SecurityLevel >= visit.records.State.SecLevel;
}

void MainMenu(Visit& visit) {
  for (;;) {
    const bool sysop = CallerIsSysop(visit);
    if (sysop)
      DrawMainMenuSysop(visit.door);
    else
      DrawMainMenuPlayer(visit.door);
    DoorGotoXY(visit.door, 34, 17);
    switch (MenuChoice(visit.door, sysop ? "P?ICYHQS" : "P?ICYHQ")) {
      case '?':
        CommandEcho(visit.door, "Redraw Screen");
        break;
      case 'P':
        CommandEcho(visit.door, "Play Vellora");
        SlotMachine(visit);
        return;
      case 'I':
        CommandEcho(visit.door, "Instructions");
        DrawInstructions(visit.door);
        break;
      case 'C':
        CommandEcho(visit.door, "Payoff Chart");
        DrawPayoffChart(visit.door);
        break;
      case 'Y':
        CommandEcho(visit.door, "Your Info");
        ShowYourInfo(visit);
        break;
      case 'H':
        CommandEcho(visit.door, "High Scores");
        ShowHighScores(visit);
        ShowHallOfFame(visit);
        break;
      case 'S':
        CommandEcho(visit.door, "Sysop Menu");
        SysopMenu(visit);
        break;
      case 'Q':
        CommandEcho(visit.door, "Quit Vellora");
        return;
    }
  }
}
