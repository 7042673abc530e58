#include "screens/screen_art.h"

#include <array>
#include <memory>

#include "screens/art_parts.h"

namespace {

struct Plan {
  const char* name;
  void (*paint)(Canvas&);
  EndKind end;
  int end_col, end_row;
  int last_row = 23;
  bool goto_allowed = false;
  int start_row = 1;
  int start_attr = 0x0F;  // ResetScreen leaves white on black
};

void MainMenuSysop(Canvas& c) { PaintMainMenu(c, true); }
void MainMenuPlayer(Canvas& c) { PaintMainMenu(c, false); }
void OutOfTime(Canvas& c) { PaintOutOf(c, true); }
void OutOfMoney(Canvas& c) { PaintOutOf(c, false); }

const Plan kPlans[kScreenCount] = {
    {"slot machine", PaintSlotMachine, EndKind::kText, 1, 22},
    {"payoff chart", PaintPayoffChart, EndKind::kAt, 50, 19, 24, true},
    {"jackpot", PaintJackpot, EndKind::kAt, 33, 23, 23, true},
    {"instructions", PaintInstructions, EndKind::kAt, 33, 20, 23, true},
    {"title banner", PaintTitleBanner, EndKind::kLine, 1, 21},
    {"main menu (sysop)", MainMenuSysop, EndKind::kText, 1, 20},
    {"main menu (player)", MainMenuPlayer, EndKind::kLine, 1, 21},
    {"sysop menu", PaintSysopMenu, EndKind::kText, 1, 20},
    {"setting entry", PaintSettingEntry, EndKind::kText, 1, 12},
    {"hall of fame", PaintHallOfFame, EndKind::kLine, 1, 22},
    {"billionaire notice", PaintBillionaireNotice, EndKind::kText, 1, 14},
    {"out of time", OutOfTime, EndKind::kLine, 1, 10},
    {"out of money", OutOfMoney, EndKind::kLine, 1, 10},
    // Drawn under the out-of-time or out-of-money notice, from column 1 of row 10, without a
    // clear; the colour is whatever was left. Its PAUSE sits right below the panel on row 23,
    // the last row of the door's local window: the prompt animates where the local screen says
    // the cursor is, so on a row the local window lacks its frames would land a row too high.
    {"come back tomorrow", PaintComeBackTomorrow, EndKind::kAt, 34, 23, 23, false, 10, -1},
    {"writing bulletins", PaintWritingBulletins, EndKind::kLine, 1, 9},
    {"maximum bet", PaintMaxBetNotice, EndKind::kText, 1, 15},
};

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
    b->spec.start_attr = p.start_attr;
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
const EncodedScreen& ScreenEncoding(ScreenId id) {
  const Built& b = BuiltScreen(id);
  static std::array<std::unique_ptr<EncodedScreen>, kScreenCount> encoded;
  auto& e = encoded[static_cast<size_t>(id)];
  if (!e) e = std::make_unique<EncodedScreen>(EncodeScreen(b.spec));
  return *e;
}
