#include "game/sysop_menu.h"

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "game/record_store.h"
#include "game/visit_state.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "screens/screens.h"
#include "termutil/colors.h"
#include "termutil/format.h"
#include "termutil/prompts.h"

namespace {

void CenteredPrompt(Door& door, const std::string& prompt) {
  DoorGotoXY(door, 40 - static_cast<int>(prompt.size()) / 2, 7);
  ColorWhiteOnGray(door);
  Print(door, prompt);
}

void BlankEntry(Door& door) {
  DoorGotoXY(door, 36, 9);
  RepeatChar(door, ' ', 22);
  DoorGotoXY(door, 36, 9);
}

// The name of the command, then white and the 250 ms of every menu echo.
void EndEcho(Door& door) {
  ColorWhite(door);
  DoorDelay(door, 250);
}

}  // namespace

void BetLimitEntry(Visit& visit) {
  for (;;) {
    CenteredPrompt(visit.door, "Enter new Betting Limit, current = " + MoneyText(visit.records.State.BetLimit));
    DoorGotoXY(visit.door, 36, 9);
    const int32_t value = DoorReadNumber(visit.door);
    if (value >= 1 && value <= kMaxBetLimit) {
      visit.records.State.BetLimit = value;
      return;
    }
    if (value > kMaxBetLimit) {
      BlankEntry(visit.door);
      if (BellsFlag(visit.records)) Print(visit.door, "\a\a\a");
      Print(visit.door, "MAX BET = $1,000,000!");
      if (BellsFlag(visit.records)) Print(visit.door, "\a\a\a");
      DoorDelay(visit.door, 2500);
      BlankEntry(visit.door);
    }
  }
}

void SecLevelEntry(Visit& visit) {
  CenteredPrompt(visit.door, "Enter new SevLevel, current = " + FormatNumber(visit.records.State.SecLevel));
  DoorGotoXY(visit.door, 36, 9);
  std::string line;
  ReadLine(visit.door, line, 4);
  const int16_t value = ParseInteger(line);
  if (value > 0) visit.records.State.SecLevel = value;
}

void SysopMenu(Visit& visit) {
  for (;;) {
    DrawSysopMenu(visit.door);
    DoorGotoXY(visit.door, 34, 17);
    const char key = MenuChoice(visit.door, "RTSB?Q");
    ColorBlackOnGray(visit.door);
    GameState& state = visit.records.State;
    switch (key) {
      case '?':
        Print(visit.door, "Redraw Screen");
        EndEcho(visit.door);
        break;
      case 'Q':
        Print(visit.door, "Quit to Main");
        EndEcho(visit.door);
        return;
      case 'T':
        // Each setting is changed on what the file holds now, and alone: another node's settings
        // and the jackpot are never written back as this node last saw them.
        StoreStateChange(visit, [](GameState& s) {
          s.BellsOn = s.BellsOn == 1 ? 0 : 1;
          return true;
        });
        Print(visit.door, state.BellsOn == 1 ? "Bells toggled ON" : "Bells toggled OFF");
        EndEcho(visit.door);
        SetBellsFlag(visit.records);
        break;
      case 'R':
        StoreStateChange(visit, [](GameState& s) {
          s.RandomMaxBet = !s.RandomMaxBet;
          return true;
        });
        Print(visit.door, state.RandomMaxBet ? "Rand. Max. toggled ON" : "Rand. Max. toggled OFF");
        EndEcho(visit.door);
        break;
      case 'B':
        Print(visit.door, "Bet Limit");
        EndEcho(visit.door);
        DrawSettingEntry(visit.door);
        BetLimitEntry(visit);
        StoreStateChange(visit, [limit = state.BetLimit](GameState& s) {
          s.BetLimit = limit;
          return true;
        });
        break;
      case 'S':
        Print(visit.door, "SecLevel");
        EndEcho(visit.door);
        DrawSettingEntry(visit.door);
        SecLevelEntry(visit);
        StoreStateChange(visit, [level = state.SecLevel](GameState& s) {
          s.SecLevel = level;
          return true;
        });
        break;
    }
  }
}
