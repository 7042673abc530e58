#include "screens/screens.h"

#include "screens/screen_art.h"
#include "screens/screen_writer.h"
#include "termutil/colors.h"
#include "termutil/prompts.h"

namespace {

constexpr int kWhite = 0x0F, kGrey = 0x07, kAsLeft = -1;

// The picture, with the cursor where its writes always left it: after its last line, or at the
// place its prompt takes over.
void Send(ScreenId id, int end_attr) {
  const EncodeSpec& spec = ScreenSpec(id);
  PaintScreen(ScreenCanvas(id), spec.end == EndKind::kAt ? spec.end_col : 1, spec.end_row, end_attr);
}

}  // namespace

void DrawSlotMachine() {
  ResetScreen();
  Send(ScreenId::kSlotMachine, kWhite);
}

void DrawPayoffChart() {
  ResetScreen();
  Send(ScreenId::kPayoffChart, kAsLeft);
  GreyPausePrompt();
  ColorWhite();
}

void DrawJackpot() {
  ResetScreen();
  Send(ScreenId::kJackpot, kAsLeft);
  PausePrompt();
}

void DrawInstructions() {
  ResetScreen();
  Send(ScreenId::kInstructions, kAsLeft);
  GreyPausePrompt();
  ColorWhite();
}

void DrawTitleBanner() {
  ResetScreen();
  Send(ScreenId::kTitleBanner, kWhite);
}

void DrawMainMenuSysop() {
  ResetScreen();
  Send(ScreenId::kMainMenuSysop, kWhite);
}

void DrawMainMenuPlayer() {
  ResetScreen();
  Send(ScreenId::kMainMenuPlayer, kAsLeft);
}

void DrawSysopMenu() {
  ResetScreen();
  Send(ScreenId::kSysopMenu, kGrey);
}

void DrawSettingEntry() {
  ResetScreen();
  Send(ScreenId::kSettingEntry, kGrey);
}

void DrawHallOfFame() {
  ResetScreen();
  Send(ScreenId::kHallOfFame, kWhite);
}

void DrawBillionaireNotice() {
  ResetScreen();
  Send(ScreenId::kBillionaireNotice, kWhite);
}

void DrawOutOfTime() {
  ColorWhite();
  ResetScreen();
  Send(ScreenId::kOutOfTime, kWhite);
}

void DrawOutOfMoney() {
  ColorWhite();
  ResetScreen();
  Send(ScreenId::kOutOfMoney, kWhite);
}

void DrawComeBackTomorrow() {
  Send(ScreenId::kComeBackTomorrow, kAsLeft);
  PausePrompt();
  ColorWhite();
}

void DrawWritingBulletins() {
  ResetScreen();
  Send(ScreenId::kWritingBulletins, kWhite);
}

void DrawMaxBetNotice() {
  ResetScreen();
  Send(ScreenId::kMaxBetNotice, kGrey);
}
