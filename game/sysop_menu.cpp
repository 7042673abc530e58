#include "game/sysop_menu.h"

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "game/record_store.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "screens/screens.h"
#include "termutil/colors.h"
#include "termutil/format.h"
#include "termutil/prompts.h"

namespace {

void CenteredPrompt(const std::string& prompt) {
  DoorGotoXY(40 - static_cast<int>(prompt.size()) / 2, 7);
  ColorWhiteOnGray();
  Print(prompt);
}

void BlankEntry() {
  DoorGotoXY(36, 9);
  RepeatChar(' ', 22);
  DoorGotoXY(36, 9);
}

// The name of the command, then white and the 250 ms of every menu echo.
void EndEcho() {
  ColorWhite();
  DoorDelay(250);
}

}  // namespace

void BetLimitEntry() {
  for (;;) {
    CenteredPrompt("Enter new Betting Limit, current = " + MoneyText(gRecords.State.BetLimit));
    DoorGotoXY(36, 9);
    const int32_t value = DoorReadNumber();
    if (value >= 1 && value <= kMaxBetLimit) {
      gRecords.State.BetLimit = value;
      return;
    }
    if (value > kMaxBetLimit) {
      BlankEntry();
      if (BellsFlag(gRecords)) Print("\a\a\a");
      Print("MAX BET = $1,000,000!");
      if (BellsFlag(gRecords)) Print("\a\a\a");
      DoorDelay(2500);
      BlankEntry();
    }
  }
}

void SecLevelEntry() {
  CenteredPrompt("Enter new SevLevel, current = " + FormatNumber(gRecords.State.SecLevel));
  DoorGotoXY(36, 9);
  std::string line;
  ReadLine(line, 4);
  const int16_t value = ParseInteger(line);
  if (value > 0) gRecords.State.SecLevel = value;
}

void SysopMenu() {
  for (;;) {
    DrawSysopMenu();
    DoorGotoXY(34, 17);
    const char key = MenuChoice("RTSB?Q");
    ColorBlackOnGray();
    GameState& state = gRecords.State;
    switch (key) {
      case '?':
        Print("Redraw Screen");
        EndEcho();
        break;
      case 'Q':
        Print("Quit to Main");
        EndEcho();
        return;
      case 'T':
        // Each setting is changed on what the file holds now, and alone: another node's settings
        // and the jackpot are never written back as this node last saw them.
        StoreStateChange([](GameState& s) {
          s.BellsOn = s.BellsOn == 1 ? 0 : 1;
          return true;
        });
        Print(state.BellsOn == 1 ? "Bells toggled ON" : "Bells toggled OFF");
        EndEcho();
        SetBellsFlag(gRecords);
        break;
      case 'R':
        StoreStateChange([](GameState& s) {
          s.RandomMaxBet = !s.RandomMaxBet;
          return true;
        });
        Print(state.RandomMaxBet ? "Rand. Max. toggled ON" : "Rand. Max. toggled OFF");
        EndEcho();
        break;
      case 'B':
        Print("Bet Limit");
        EndEcho();
        DrawSettingEntry();
        BetLimitEntry();
        StoreStateChange([limit = state.BetLimit](GameState& s) {
          s.BetLimit = limit;
          return true;
        });
        break;
      case 'S':
        Print("SecLevel");
        EndEcho();
        DrawSettingEntry();
        SecLevelEntry();
        StoreStateChange([level = state.SecLevel](GameState& s) {
          s.SecLevel = level;
          return true;
        });
        break;
    }
  }
}
