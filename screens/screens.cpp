#include "screens/screens.h"

#include "screens/screen_art.h"
#include "screens/screen_writer.h"
#include "termutil/colors.h"
#include "termutil/prompts.h"

namespace {

void Send(ScreenId id) { SendScreenWrites(ScreenEncoding(id).writes); }

}  // namespace

void DrawSlotMachine() {
  ResetScreen();
  Send(ScreenId::kSlotMachine);
  ColorWhite();
}

void DrawPayoffChart() {
  ResetScreen();
  Send(ScreenId::kPayoffChart);
  GreyPausePrompt();
  ColorWhite();
}

void DrawJackpot() {
  ResetScreen();
  Send(ScreenId::kJackpot);
  PausePrompt();
}

void DrawInstructions() {
  ResetScreen();
  Send(ScreenId::kInstructions);
  GreyPausePrompt();
  ColorWhite();
}

void DrawTitleBanner() {
  ResetScreen();
  Send(ScreenId::kTitleBanner);
  ColorWhite();
}

void DrawMainMenuSysop() {
  ResetScreen();
  Send(ScreenId::kMainMenuSysop);
  ColorWhite();
}

void DrawMainMenuPlayer() {
  ResetScreen();
  Send(ScreenId::kMainMenuPlayer);
}

void DrawSysopMenu() {
  ResetScreen();
  Send(ScreenId::kSysopMenu);
}

void DrawSettingEntry() {
  ResetScreen();
  Send(ScreenId::kSettingEntry);
}

void DrawHallOfFame() {
  ResetScreen();
  Send(ScreenId::kHallOfFame);
  ColorWhite();
}

void DrawBillionaireNotice() {
  ResetScreen();
  Send(ScreenId::kBillionaireNotice);
  ColorWhite();
}

void DrawOutOfTime() {
  ColorWhite();
  ResetScreen();
  Send(ScreenId::kOutOfTime);
  ColorWhite();
}

void DrawOutOfMoney() {
  ColorWhite();
  ResetScreen();
  Send(ScreenId::kOutOfMoney);
  ColorWhite();
}

void DrawComeBackTomorrow() {
  Send(ScreenId::kComeBackTomorrow);
  PausePrompt();
  ColorWhite();
}

void DrawWritingBulletins() {
  ResetScreen();
  Send(ScreenId::kWritingBulletins);
  ColorWhite();
}

void DrawMaxBetNotice() {
  ResetScreen();
  Send(ScreenId::kMaxBetNotice);
}
