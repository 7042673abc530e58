// Every fixed screen as data: what it paints and how its writes must start and end. The door
// paints it and sends the caller only the difference.
#pragma once

#include "screens/drawing.h"
#include "screens/screen_encoding.h"

enum class ScreenId {
  kSlotMachine,
  kPayoffChart,
  kJackpot,
  kInstructions,
  kTitleBanner,
  kMainMenuSysop,
  kMainMenuPlayer,
  kSysopMenu,
  kSettingEntry,
  kHallOfFame,
  kBillionaireNotice,
  kOutOfTime,
  kOutOfMoney,
  kComeBackTomorrow,
  kWritingBulletins,
  kMaxBetNotice,
  kCount,  // not a screen: how many there are, so the tables sized by it follow the list
};
constexpr int kScreenCount = static_cast<int>(ScreenId::kCount);

// What drawing a screen does around its writes: how it starts, the PAUSE it waits at after them,
// and the colour it leaves.
struct ScreenSteps {
  enum Start { kClear, kWhiteThenClear, kNoClear } start;  // kNoClear: drawn over what is there
  enum Pause { kNoPause, kPause, kGreyPause } pause;
  enum Then { kAsLeft, kWhite } then;  // after the pause
  int end_attr;                          // colour in force when the picture is sent (-1: as painted)
};

const char* ScreenName(ScreenId id);
// The picture the screen's writes leave on the caller's screen (cells it does not paint keep what
// was there: after a clear, blanks on black).
const Canvas& ScreenCanvas(ScreenId id);
// Where the writes start and how they must end.
const EncodeSpec& ScreenSpec(ScreenId id);
const ScreenSteps& ScreenDrawSteps(ScreenId id);

// The art pieces shared with the bulletins and the tests.
void PaintTitleLogo(Canvas& c);
