#include "game/slot_machine.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/input.h"
#include "door/output.h"
#include "game/club.h"
#include "game/play_state.h"
#include "game/record_store.h"
#include "game/shown_text.h"
#include "game/spin.h"
#include "game/visit_state.h"
#include "game/win_lights.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/player_file.h"
#include "screens/screens.h"
#include "termutil/colors.h"
#include "termutil/format.h"
#include "termutil/prompts.h"

namespace {

constexpr int kFieldCol = 42;
constexpr int kBetRow = 16;
constexpr int kCashRow = 18;
constexpr int kCommandCol = 46;
constexpr int kCommandRow = 17;
constexpr int kFieldWidth = 23;
// What a bet can cover (columns 42-60): the panel's arrows at 61-63 stay until B blanks the field.
constexpr int kBetShownWidth = 19;
constexpr int kSpinMessageWidth = 18;

void Blanks(Door& door, int n) { Print(door, std::string(static_cast<size_t>(n), ' ')); }

}  // namespace

void ChangeBet(Visit& visit) {
  Print(visit.door, "Change Bet");
  DoorDelay(visit.door, 250);
  const double limit = BetLimitInForce(visit);  // 0 when none is set: every bet is refused
  for (;;) {
    {
      DoorUpdate update(visit.door);
      DoorGotoXY(visit.door, kFieldCol, kBetRow);
      Blanks(visit.door, kFieldWidth);
      DoorGotoXY(visit.door, kFieldCol, kBetRow);
    }
    visit.play.CurrentBet = DoorReadNumber(visit.door);
    if (visit.play.CurrentBet <= 0) visit.play.CurrentBet = 0;
    {
      // The field shows the bet made, not what was typed: "007", "+5", " 25" and "$10" (16) are
      // written again as the number they are, over the whole field, and a bet of 0 as blanks.
      DoorUpdate update(visit.door);
      DoorGotoXY(visit.door, kFieldCol, kBetRow);
      Blanks(visit.door, kFieldWidth);
      DoorGotoXY(visit.door, kFieldCol, kBetRow);
      if (visit.play.CurrentBet > 0) Print(visit.door, MoneyText(visit.play.CurrentBet));
    }
    const double cash = visit.records.Player.Cash;
    if (visit.play.CurrentBet > limit) ShowMachineMessage(visit, "MAX BET = $" + MoneyText(limit) + "!", kFieldWidth);
    if (visit.play.CurrentBet > cash && visit.play.CurrentBet <= limit)
      ShowMachineMessage(visit, "TOO MUCH !", kFieldWidth);
    if (visit.play.CurrentBet <= cash && visit.play.CurrentBet <= limit) return;
  }
}

void SpinCommand(Visit& visit) {
  Print(visit.door, "Spin");
  DoorDelay(visit.door, 250);
  const double cash = visit.records.Player.Cash;
  if (visit.play.CurrentBet > cash) {
    ColorBlackOnGray(visit.door);
    ShowMachineMessage(visit, "BET TOO MUCH !", kSpinMessageWidth);
  }
  if (visit.play.CurrentBet < 1) {
    ColorBlackOnGray(visit.door);
    ShowMachineMessage(visit, "BET FIRST !", kSpinMessageWidth);
  }
  // A spin stores its result and its minutes when it is decided; an S without a spin stores the
  // minutes, so a visit cut short is charged what it used.
  if (visit.play.CurrentBet > 0 && visit.play.CurrentBet <= cash)
    SpinDraw(visit);
  else
    StoreSpinResult(visit);
  DrawStatusBar(visit);
  if (visit.play.SpinWon && visit.play.LightsAllowed != 0) WinLights(visit);
  MachineChecks(visit);
  visit.play.LightsAllowed = 1;
}

void DrawMachineFields(Visit& visit) {
  SetBellsFlag(visit.records);
  DoorUpdate update(visit.door);
  ColorBlackOnGray(visit.door);
  visit.play.SpinWon = false;
  DoorGotoXY(visit.door, kFieldCol, kBetRow);
  Blanks(visit.door, kBetShownWidth);  // nothing of a longer text before it may stay beside the bet
  DoorGotoXY(visit.door, kFieldCol, kBetRow);
  Print(visit.door, MoneyText(visit.play.CurrentBet));
  DoorGotoXY(visit.door, kFieldCol, kCashRow);
  Blanks(visit.door, kFieldWidth);
  DoorGotoXY(visit.door, kFieldCol, kCashRow);
  Print(visit.door, MoneyText(visit.records.Player.Cash));
  DoorGotoXY(visit.door, kCommandCol, kCommandRow);
  Blanks(visit.door, kFieldWidth);
  DoorGotoXY(visit.door, kCommandCol, kCommandRow);
}

void ShowMachineMessage(Visit& visit, std::string_view text, int width) {
  const bool bells = BellsFlag(visit.records);
  {
    DoorUpdate update(visit.door);
    DoorGotoXY(visit.door, kCommandCol, kCommandRow);
    Blanks(visit.door, width);
    DoorGotoXY(visit.door, kCommandCol, kCommandRow);
    if (bells) Print(visit.door, "\a\a\a");
    Print(visit.door, text);
    if (bells) Print(visit.door, "\a\a\a");
  }
  DoorDelay(visit.door, 2500);
  DoorUpdate update(visit.door);
  DoorGotoXY(visit.door, kCommandCol, kCommandRow);
  Blanks(visit.door, width);
  DoorGotoXY(visit.door, kCommandCol, kCommandRow);
}

void ShowMaxBetNotice(Visit& visit) {
  DrawMaxBetNotice(visit.door);
  ColorWhiteOnGray(visit.door);
  const std::string text = "$ " + MoneyText(BetLimitInForce(visit));
  DoorGotoXY(visit.door, 39 - static_cast<int>(text.size()) / 2, 12);
  Print(visit.door, text);
  DoorGotoXY(visit.door, 34, 22);
  PausePrompt(visit.door);
}

void DrawStatusBar(Visit& visit) {
  DoorUpdate update(visit.door);
  DoorSetColor(visit.door, 15, 2);
  DoorGotoXY(visit.door, 2, 23);
  Blanks(visit.door, 78);
  DoorGotoXY(visit.door, 3, 23);
  Print(visit.door, ShownName(visit.records.Player.Name));
  DoorGotoXY(visit.door, 31, 23);
  DoorSetColor(visit.door, 4, 2);
  Print(visit.door, "JackPOT = " + MoneyText(visit.play.RunningJackpot));
  DoorSetColor(visit.door, 0, 2);
  const int16_t minutes = DoorMinutesLeft(visit.door);
  DoorGotoXY(visit.door, minutes < 10 ? 66 : 65, 23);
  Print(visit.door, "Time Left = " + IntToText(minutes));
}

void MachineChecks(Visit& visit) {
  if (visit.records.Player.Cash < 1) {
    DrawOutOfMoney(visit.door);
    DrawComeBackTomorrow(visit.door);
    visit.play.LeaveMachine = true;
  }
  // The door's minutes left: it follows the record, which another node of the caller may have used.
  if (DoorMinutesLeft(visit.door) < 1) {
    DrawOutOfTime(visit.door);
    DrawComeBackTomorrow(visit.door);
    visit.play.LeaveMachine = true;
  }
}

void SlotMachine(Visit& visit) {
  visit.play.LightsAllowed = 1;
  visit.play.LeaveMachine = false;
  MachineChecks(visit);
  ShowMaxBetNotice(visit);
  DrawSlotMachine(visit.door);
  DrawStatusBar(visit);
  do {
    DrawMachineFields(visit);

    switch (MenuChoice(visit.door, "BQSR")) {
      case 'B':
        ChangeBet(visit);
        break;
      case 'Q':
        Print(visit.door, "Quit Vellora");
        ColorWhite(visit.door);
        DoorDelay(visit.door, 250);
        visit.play.LeaveMachine = true;
        break;
      case 'S':
        SpinCommand(visit);
        break;
      case 'R':
        Print(visit.door, "Redraw Screen");
        ColorWhite(visit.door);
        DoorDelay(visit.door, 250);
        DoorCallerScreenLost(visit.door);  // the caller asks because the screen may be wrong: drawn whole
        DrawSlotMachine(visit.door);
        DrawStatusBar(visit);
        break;
    }
    if (visit.records.Player.Cash >= kBillion) visit.play.LeaveMachine = true;
  } while (!visit.play.LeaveMachine && DoorMinutesLeft(visit.door) >= kMinutesToPlay);
  if (DoorMinutesLeft(visit.door) < kMinutesToPlay) MachineChecks(visit);
  BillionCheck(visit);
}
