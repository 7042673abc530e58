#include "door/status_line.h"

#include "door/clock.h"
#include "door/door.h"

namespace {

// Places text on a status row as glyphs, cut at the screen's right edge: a four-digit time in
// the last columns must not wrap and scroll the two status rows.
void At(Screen& screen, int col, int row, const std::string& text) {
  const int y = screen.WindowTop() + row - 1;
  for (char c : text) {
    if (col > Screen::kCols) break;
    screen.Set(col++, y, Cell{static_cast<uint8_t>(c), screen.Attr()});
  }
}

std::string Right3(int value) {
  std::string s = std::to_string(value);
  while (s.size() < 3) s.insert(s.begin(), ' ');
  return s;
}

}  // namespace

std::vector<StatusText> StatusLineView(const CallerData& caller, int minutes_on, bool help_page) {
  if (help_page) {
    return {{2, 1, "[F6] Take 5 Minutes"},
            {30, 1, "[ALT]+[D] Drop To DOS"},
            {65, 1, "[F9] Quit Door"},
            {2, 2, "[F7] Give 5 Minutes"},
            {30, 2, "[F10] Chat Mode"},
            {65, 2, std::string("Charset: ") + CallerCharsetName(caller.Charset)}};
  }
  // A long name is cut before the times so the status window never wraps or scrolls.
  const std::string rate = caller.CallerBaud != 0 ? "(" + std::to_string(caller.CallerBaud) + ")" : "(LOCAL)";
  return {{2, 1, caller.CallerName.substr(0, 63) + " "},
          {66, 1, "Time On  : " + Right3(minutes_on)},
          {2, 2, "Security Level: " + std::to_string(caller.SecurityLevel)},
          {33, 2, "[HOME] For Help"},
          {55 - static_cast<int>(rate.size() / 2), 2, rate},
          {66, 2, "Time Left :" + Right3(caller.TimeAllowed - minutes_on)}};
}

void DrawStatusLine(Door& door, Screen& screen, bool clear) {
  screen.SetCursorVisible(false);
  const int x = screen.WhereX();
  const int y = screen.WhereY();
  const uint8_t attr = screen.Attr();
  screen.SetWindow(1, 24, 80, 25);
  screen.SetAttr(0x70);
  if (clear) screen.ClearWindow();
  for (const StatusText& t : StatusLineView(door.caller, MinutesOn(door), door.status_help_page))
    At(screen, t.col, t.row, t.text);
  screen.SetWindow(1, 1, 80, 23);
  screen.GotoXY(x, y);
  screen.SetAttr(attr);
  screen.SetCursorVisible(true);
}
