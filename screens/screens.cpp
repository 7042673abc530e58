#include "screens/screens.h"

#include "screens/screen_art.h"
#include "screens/screen_writer.h"
#include "termutil/colors.h"
#include "termutil/prompts.h"

void DrawScreen(ScreenId id) {
  const ScreenSteps& steps = ScreenDrawSteps(id);
  if (steps.start == ScreenSteps::kWhiteThenClear) ColorWhite();
  if (steps.start != ScreenSteps::kNoClear) ResetScreen();
  // The picture, with the cursor where its writes always left it: after its last line, or at the
  // place its prompt takes over.
  const EncodeSpec& spec = ScreenSpec(id);
  PaintScreen(ScreenCanvas(id), spec.end == EndKind::kAt ? spec.end_col : 1, spec.end_row, steps.end_attr);
  if (steps.pause == ScreenSteps::kPause) PausePrompt();
  if (steps.pause == ScreenSteps::kGreyPause) GreyPausePrompt();
  if (steps.then == ScreenSteps::kWhite) ColorWhite();
}

void DrawSlotMachine() { DrawScreen(ScreenId::kSlotMachine); }
void DrawPayoffChart() { DrawScreen(ScreenId::kPayoffChart); }
void DrawJackpot() { DrawScreen(ScreenId::kJackpot); }
void DrawInstructions() { DrawScreen(ScreenId::kInstructions); }
void DrawTitleBanner() { DrawScreen(ScreenId::kTitleBanner); }
void DrawMainMenuSysop() { DrawScreen(ScreenId::kMainMenuSysop); }
void DrawMainMenuPlayer() { DrawScreen(ScreenId::kMainMenuPlayer); }
void DrawSysopMenu() { DrawScreen(ScreenId::kSysopMenu); }
void DrawSettingEntry() { DrawScreen(ScreenId::kSettingEntry); }
void DrawHallOfFame() { DrawScreen(ScreenId::kHallOfFame); }
void DrawBillionaireNotice() { DrawScreen(ScreenId::kBillionaireNotice); }
void DrawOutOfTime() { DrawScreen(ScreenId::kOutOfTime); }
void DrawOutOfMoney() { DrawScreen(ScreenId::kOutOfMoney); }
void DrawComeBackTomorrow() { DrawScreen(ScreenId::kComeBackTomorrow); }
void DrawWritingBulletins() { DrawScreen(ScreenId::kWritingBulletins); }
void DrawMaxBetNotice() { DrawScreen(ScreenId::kMaxBetNotice); }
