#include "screens/screens.h"

#include <string>

#include "door/door.h"
#include "door/output.h"
#include "screens/screen_art.h"
#include "screens/screen_writer.h"
#include "termutil/colors.h"
#include "termutil/prompts.h"

void DrawScreen(Door& door, ScreenId id) {
  const ScreenSteps& steps = ScreenDrawSteps(id);
  if (steps.start == ScreenSteps::kWhiteThenClear) ColorWhite(door);
  if (steps.start != ScreenSteps::kNoClear) ResetScreen(door);
  // The picture, with the cursor where its writes always left it: after its last line, or at the
  // place its prompt takes over.
  const EncodeSpec& spec = ScreenSpec(id);
  const int end_col = spec.end == CursorEnd::kAt ? spec.end_col : 1;
  PaintScreen(door, ScreenCanvas(id), end_col, spec.end_row, steps.end_attr);
  // A prompt below the sysop's window (the caller's row 24) is shown there on the window's last row.
  const int window_rows = door.local.WindowBottom() - door.local.WindowTop() + 1;
  if (spec.end_row > window_rows)
    LocalWrite(door, "\x1b[" + std::to_string(window_rows) + ";" + std::to_string(end_col) + "H");
  if (steps.pause == ScreenSteps::kPause) PausePrompt(door);
  if (steps.pause == ScreenSteps::kGreyPause) GreyPausePrompt(door);
  if (steps.then == ScreenSteps::kWhite) ColorWhite(door);
}

void DrawSlotMachine(Door& door) { DrawScreen(door, ScreenId::kSlotMachine); }
void DrawPayoffChart(Door& door) { DrawScreen(door, ScreenId::kPayoffChart); }
void DrawJackpot(Door& door) { DrawScreen(door, ScreenId::kJackpot); }
void DrawInstructions(Door& door) { DrawScreen(door, ScreenId::kInstructions); }
void DrawTitleBanner(Door& door) { DrawScreen(door, ScreenId::kTitleBanner); }
void DrawMainMenuSysop(Door& door) { DrawScreen(door, ScreenId::kMainMenuSysop); }
void DrawMainMenuPlayer(Door& door) { DrawScreen(door, ScreenId::kMainMenuPlayer); }
void DrawSysopMenu(Door& door) { DrawScreen(door, ScreenId::kSysopMenu); }
void DrawSettingEntry(Door& door) { DrawScreen(door, ScreenId::kSettingEntry); }
void DrawHallOfFame(Door& door) { DrawScreen(door, ScreenId::kHallOfFame); }
void DrawBillionaireNotice(Door& door) { DrawScreen(door, ScreenId::kBillionaireNotice); }
void DrawOutOfTime(Door& door) { DrawScreen(door, ScreenId::kOutOfTime); }
void DrawOutOfMoney(Door& door) { DrawScreen(door, ScreenId::kOutOfMoney); }
void DrawComeBackTomorrow(Door& door) { DrawScreen(door, ScreenId::kComeBackTomorrow); }
void DrawWritingBulletins(Door& door) { DrawScreen(door, ScreenId::kWritingBulletins); }
void DrawMaxBetNotice(Door& door) { DrawScreen(door, ScreenId::kMaxBetNotice); }
