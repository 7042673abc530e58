#include "screens/screen_art.h"

#include <array>
#include <iterator>
#include <memory>

#include "screens/art_parts.h"

namespace {

struct Plan {
  ScreenId id;  // the row's own id, so a table out of step with the list does not build
  const char* name;
  void (*paint)(Canvas&);
  ScreenSteps steps;
  CursorEnd end;
  int end_col, end_row;
  int last_row = 23;
  bool goto_allowed = false;
  int start_row = 1;
};

void MainMenuSysop(Canvas& c) { PaintMainMenu(c, true); }
void MainMenuPlayer(Canvas& c) { PaintMainMenu(c, false); }
void OutOfTime(Canvas& c) { PaintOutOf(c, true); }
void OutOfMoney(Canvas& c) { PaintOutOf(c, false); }

using S = ScreenSteps;
constexpr S kClearWhite{S::kClear, S::kNoPause, S::kAsLeft, 0x0F};
constexpr S kClearGrey{S::kClear, S::kNoPause, S::kAsLeft, 0x07};
constexpr S kClearAsLeft{S::kClear, S::kNoPause, S::kAsLeft, -1};

constexpr Plan kPlans[] = {
    {ScreenId::kSlotMachine, "slot machine", PaintSlotMachine, kClearWhite, CursorEnd::kText, 1, 22},
    {ScreenId::kPayoffChart, "payoff chart", PaintPayoffChart, {S::kClear, S::kGreyPause, S::kWhite, -1},
     CursorEnd::kAt, 50, 19, 24, true},
    {ScreenId::kJackpot, "jackpot", PaintJackpot, {S::kClear, S::kPause, S::kAsLeft, -1}, CursorEnd::kAt, 33, 23, 23, true},
    {ScreenId::kInstructions, "instructions", PaintInstructions, {S::kClear, S::kGreyPause, S::kWhite, -1},
     CursorEnd::kAt, 33, 20, 23, true},
    {ScreenId::kTitleBanner, "title banner", PaintTitleBanner, kClearWhite, CursorEnd::kLine, 1, 21},
    {ScreenId::kMainMenuSysop, "main menu (sysop)", MainMenuSysop, kClearWhite, CursorEnd::kText, 1, 20},
    {ScreenId::kMainMenuPlayer, "main menu (player)", MainMenuPlayer, kClearAsLeft, CursorEnd::kLine, 1, 21},
    {ScreenId::kSysopMenu, "sysop menu", PaintSysopMenu, kClearGrey, CursorEnd::kText, 1, 20},
    {ScreenId::kSettingEntry, "setting entry", PaintSettingEntry, kClearGrey, CursorEnd::kText, 1, 12},
    {ScreenId::kHallOfFame, "hall of fame", PaintHallOfFame, kClearWhite, CursorEnd::kLine, 1, 22},
    {ScreenId::kBillionaireNotice, "billionaire notice", PaintBillionaireNotice, kClearWhite, CursorEnd::kText, 1, 14},
    {ScreenId::kOutOfTime, "out of time", OutOfTime, {S::kWhiteThenClear, S::kNoPause, S::kAsLeft, 0x0F},
     CursorEnd::kLine, 1, 10},
    {ScreenId::kOutOfMoney, "out of money", OutOfMoney, {S::kWhiteThenClear, S::kNoPause, S::kAsLeft, 0x0F},
     CursorEnd::kLine, 1, 10},
    // Drawn under the out-of-time or out-of-money notice, from column 1 of row 10, without a
    // clear; the colour is whatever was left. Its PAUSE is on row 24 of the caller's screen; the
    // sysop, whose window ends at row 23, sees it on the window's last row.
    {ScreenId::kComeBackTomorrow, "come back tomorrow", PaintComeBackTomorrow, {S::kNoClear, S::kPause, S::kWhite, -1},
     CursorEnd::kAt, 34, 24, 24, false, 10},
    {ScreenId::kWritingBulletins, "writing bulletins", PaintWritingBulletins, kClearWhite, CursorEnd::kLine, 1, 9},
    {ScreenId::kMaxBetNotice, "maximum bet", PaintMaxBetNotice, kClearGrey, CursorEnd::kText, 1, 15},
};

constexpr bool OnePlanPerScreenInOrder() {
  if (std::size(kPlans) != static_cast<size_t>(kScreenCount)) return false;
  for (int i = 0; i < kScreenCount; ++i)
    if (kPlans[i].id != static_cast<ScreenId>(i)) return false;
  return true;
}
static_assert(OnePlanPerScreenInOrder(), "kPlans needs one row per ScreenId, in the order of the enum");

struct Built {
  Canvas canvas;
  EncodeSpec spec;
};

const Built& BuiltScreen(ScreenId id) {
  static std::array<std::unique_ptr<Built>, kScreenCount> built;
  const int i = static_cast<int>(id);
  if (!built[i]) {
    auto b = std::make_unique<Built>();
    const Plan& p = kPlans[i];
    p.paint(b->canvas);
    b->spec.art = &b->canvas;
    b->spec.known_blank_from_row = p.start_row;
    b->spec.start_col = 1;
    b->spec.start_row = p.start_row;
    b->spec.start_attr = p.steps.start == ScreenSteps::kNoClear ? -1 : 0x0F;  // a clear leaves white on black
    b->spec.end = p.end;
    b->spec.end_col = p.end_col;
    b->spec.end_row = p.end_row;
    b->spec.goto_allowed = p.goto_allowed;
    b->spec.last_row = p.last_row;
    built[i] = std::move(b);
  }
  return *built[i];
}

}  // namespace

const char* ScreenName(ScreenId id) { return kPlans[static_cast<int>(id)].name; }
const Canvas& ScreenCanvas(ScreenId id) { return BuiltScreen(id).canvas; }
const EncodeSpec& ScreenSpec(ScreenId id) { return BuiltScreen(id).spec; }
const ScreenSteps& ScreenDrawSteps(ScreenId id) { return kPlans[static_cast<int>(id)].steps; }
