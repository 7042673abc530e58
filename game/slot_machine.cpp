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
constexpr int kSpinMessageWidth = 18;

void Blanks(int n) { Print(std::string(static_cast<size_t>(n), ' ')); }

}  // namespace

void ChangeBet() {
  Print("Change Bet");
  DoorDelay(250);
  const double limit = BetLimitInForce();  // never 0 or less: a limit that takes no bet is damage
  for (;;) {
    {
      DoorUpdate update;
      DoorGotoXY(kFieldCol, kBetRow);
      Blanks(kFieldWidth);
      DoorGotoXY(kFieldCol, kBetRow);
    }
    gPlay.CurrentBet = DoorReadNumber();
    if (gPlay.CurrentBet <= 0) gPlay.CurrentBet = 0;
    {
      // The field shows the bet made, not what was typed: "007", "+5", " 25" and "$10" (16) are
      // written again as the number they are, over the whole field, and a bet of 0 as blanks.
      DoorUpdate update;
      DoorGotoXY(kFieldCol, kBetRow);
      Blanks(kFieldWidth);
      DoorGotoXY(kFieldCol, kBetRow);
      if (gPlay.CurrentBet > 0) Print(MoneyText(gPlay.CurrentBet));
    }
    const double cash = gRecords.Player.Cash;
    if (gPlay.CurrentBet > limit) ShowMachineMessage("MAX BET = $" + MoneyText(limit) + "!", kFieldWidth);
    if (gPlay.CurrentBet > cash && gPlay.CurrentBet <= limit) ShowMachineMessage("TOO MUCH !", kFieldWidth);
    if (gPlay.CurrentBet <= cash && gPlay.CurrentBet <= limit) return;
  }
}

void SpinCommand() {
  Print("Spin");
  DoorDelay(250);
  const double cash = gRecords.Player.Cash;
  if (gPlay.CurrentBet > cash) {
    ColorBlackOnGray();
    ShowMachineMessage("BET TOO MUCH !", kSpinMessageWidth);
  }
  if (gPlay.CurrentBet < 1) {
    ColorBlackOnGray();
    ShowMachineMessage("BET FIRST !", kSpinMessageWidth);
  }
  // A spin stores its result and its minutes when it is decided; an S without a spin stores the
  // minutes, so a visit cut short is charged what it used.
  if (gPlay.CurrentBet > 0 && gPlay.CurrentBet <= cash)
    SpinDraw();
  else
    StoreSpinResult();
  DrawStatusBar();
  if (gPlay.SpinWon && gPlay.LightsAllowed != 0) WinLights();
  MachineChecks();
  gPlay.LightsAllowed = 1;
}

void DrawMachineFields() {
  SetBellsFlag(gRecords);
  DoorUpdate update;
  ColorBlackOnGray();
  gPlay.SpinWon = false;
  DoorGotoXY(kFieldCol, kBetRow);
  Blanks(kFieldWidth);  // nothing of a longer text before it may stay beside the bet
  DoorGotoXY(kFieldCol, kBetRow);
  Print(MoneyText(gPlay.CurrentBet));
  DoorGotoXY(kFieldCol, kCashRow);
  Blanks(kFieldWidth);
  DoorGotoXY(kFieldCol, kCashRow);
  Print(MoneyText(gRecords.Player.Cash));
  DoorGotoXY(kCommandCol, kCommandRow);
  Blanks(kFieldWidth);
  DoorGotoXY(kCommandCol, kCommandRow);
}

void ShowMachineMessage(std::string_view text, int width) {
  const bool bells = BellsFlag(gRecords);
  {
    DoorUpdate update;
    DoorGotoXY(kCommandCol, kCommandRow);
    Blanks(width);
    DoorGotoXY(kCommandCol, kCommandRow);
    if (bells) Print("\a\a\a");
    Print(text);
    if (bells) Print("\a\a\a");
  }
  DoorDelay(2500);
  DoorUpdate update;
  DoorGotoXY(kCommandCol, kCommandRow);
  Blanks(width);
  DoorGotoXY(kCommandCol, kCommandRow);
}

void ShowMaxBetNotice() {
  DrawMaxBetNotice();
  ColorWhiteOnGray();
  const std::string text = "$ " + MoneyText(BetLimitInForce());
  DoorGotoXY(39 - static_cast<int>(text.size()) / 2, 12);
  Print(text);
  DoorGotoXY(34, 22);
  PausePrompt();
}

void DrawStatusBar() {
  DoorUpdate update;
  DoorSetColor(15, 2);
  DoorGotoXY(2, 23);
  Blanks(78);
  DoorGotoXY(3, 23);
  Print(ShownName(gRecords.Player.Name));
  DoorGotoXY(31, 23);
  DoorSetColor(4, 2);
  Print("JackPOT = " + MoneyText(gPlay.RunningJackpot));
  DoorSetColor(0, 2);
  const int16_t minutes = DoorMinutesLeft();
  DoorGotoXY(minutes < 10 ? 66 : 65, 23);
  Print("Time Left = " + IntToText(minutes));
}

void MachineChecks() {
  if (gRecords.Player.Cash < 1) {
    DrawOutOfMoney();
    DrawComeBackTomorrow();
    gPlay.LeaveMachine = true;
  }
  // The door's minutes left: the record holds what is left beyond the minute in progress.
  if (DoorMinutesLeft() < 1) {
    DrawOutOfTime();
    DrawComeBackTomorrow();
    gPlay.LeaveMachine = true;
  }
}

void SlotMachine() {
  gPlay.LightsAllowed = 1;
  gPlay.LeaveMachine = false;
  MachineChecks();
  ShowMaxBetNotice();
  DrawSlotMachine();
  DrawStatusBar();
  do {
    DrawMachineFields();

    switch (MenuChoice("BQSR")) {
      case 'B':
        ChangeBet();
        break;
      case 'Q':
        Print("Quit Vellora");
        ColorWhite();
        DoorDelay(250);
        gPlay.LeaveMachine = true;
        break;
      case 'S':
        SpinCommand();
        break;
      case 'R':
        Print("Redraw Screen");
        ColorWhite();
        DoorDelay(250);
        DoorCallerScreenLost();  // the caller asks because the screen may be wrong: drawn whole
        DrawSlotMachine();
        DrawStatusBar();
        break;
    }
    if (gRecords.Player.Cash >= kBillion) gPlay.LeaveMachine = true;
  } while (!gPlay.LeaveMachine && DoorMinutesLeft() >= kMinutesToPlay);
  if (DoorMinutesLeft() < kMinutesToPlay) MachineChecks();
  BillionCheck();
}
