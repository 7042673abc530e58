#include "game/win_lights.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/clock.h"
#include "door/input.h"
#include "door/output.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/visit_state.h"
#include "records/game_state.h"
#include "termutil/colors.h"
#include "termutil/prompts.h"

namespace {

constexpr uint8_t kFull = 0xDB;    // █
constexpr uint8_t kLight = 0xB0;   // ░
constexpr uint8_t kMedium = 0xB1;  // ▒
constexpr uint8_t kDark = 0xB2;    // ▓

const std::string kFlashA = "\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB";
const std::string kFlashB(13, '\xDB');
const std::string kFlashC(14, '\xDB');
const std::string kFlashD = "\xDB\xB2\xB2\xB1\xB1\xB0\xDB\xB0\xB1\xB1\xB2\xB2\xDB";
const std::string kBar(79, '\xDB');

// The waits of a light show, paced by the clock from the show's start: each ends when the sum of the
// waits so far has passed, so the time spent drawing and sending (and a sleep that runs long) is
// taken from the next wait instead of adding up over hundreds of steps.
class ShowClock {
 public:
  explicit ShowClock(Door& door) : door_(door), due_(DoorNowMs()) {}
  void Wait(int ms) {
    due_ += ms;
    DoorDelay(door_, static_cast<int>(std::max<int64_t>(0, due_ - DoorNowMs())));
  }

 private:
  Door& door_;
  int64_t due_;
};

void PacedRepeat(Door& door, ShowClock& clock, uint8_t ch, int count, int delay_ms) {
  const std::string one(1, static_cast<char>(ch));
  for (int i = 0; i < count; ++i) {
    Print(door, one);
    clock.Wait(delay_ms);
  }
}

void Bells(Door& door, bool on) {
  if (on) Print(door, "\a\a\a\a");
}

// Five pieces from column 7: first, second, first, second, first.
void Flash(Door& door, const std::string& first, void (*first_color)(Door&), const std::string& second,
           void (*second_color)(Door&)) {
  DoorUpdate update(door);
  DoorGotoXY(door, 7, 2);
  for (int i = 0; i < 5; ++i) {
    if (i % 2 == 0) {
      first_color(door);
      Print(door, first);
    } else {
      second_color(door);
      Print(door, second);
    }
  }
}

}  // namespace

void SlowRepeat(Door& door, uint8_t ch, int count, int delay_ms) {
  ShowClock clock(door);
  PacedRepeat(door, clock, ch, count, delay_ms);
}

void WinLightsShow(Visit& visit, int show) {
  ShowClock clock(visit.door);
  SetBellsFlag(visit.records);
  const bool bells = BellsFlag(visit.records);
  if (show == 0) {
    ColorRed(visit.door);
    DoorGotoXY(visit.door, 3, 2);
    Bells(visit.door, bells);
    for (uint8_t ch : {kFull, kLight, kMedium, kDark}) {
      DoorGotoXY(visit.door, 3, 2);
      PacedRepeat(visit.door, clock, ch, 75, 5);
    }
    DoorGotoXY(visit.door, 3, 2);
    Bells(visit.door, bells);
    ColorDarkGray(visit.door);
    PacedRepeat(visit.door, clock, kFull, 75, 5);
    clock.Wait(50);
  } else if (show == 1) {
    Bells(visit.door, bells);
    for (int i = 0; i < 5; ++i) {
      Flash(visit.door, kFlashA, ColorRed, kFlashB, ColorDarkGray);
      clock.Wait(500);
      {
        DoorUpdate update(visit.door);
        ColorDarkGray(visit.door);
        DoorGotoXY(visit.door, 1, 2);
        Print(visit.door, kBar);
      }
      clock.Wait(250);
    }
    Bells(visit.door, bells);
  } else {
    Bells(visit.door, bells);
    for (int i = 0; i < 5; ++i) {
      Flash(visit.door, kFlashA, ColorRed, kFlashB, ColorDarkGray);
      clock.Wait(500);
      Flash(visit.door, kFlashC, ColorDarkGray, kFlashD, ColorRed);
      clock.Wait(500);
    }
    Bells(visit.door, bells);
  }
  // Row 2 ends dark grey again, as the machine's art has it.
  {
    DoorUpdate update(visit.door);
    ColorDarkGray(visit.door);
    DoorGotoXY(visit.door, 1, 2);
    Print(visit.door, kBar);
  }
  clock.Wait(250);
}

void WinLights(Visit& visit) { WinLightsShow(visit, RandomBelow(visit.random.engine, 3)); }
