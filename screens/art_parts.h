// The painting of each screen, one function per screen (play_art.cpp, menu_art.cpp).
#pragma once

#include "screens/drawing.h"

void PaintSlotMachine(Canvas& c);
void PaintPayoffChart(Canvas& c);
void PaintJackpot(Canvas& c);
void PaintInstructions(Canvas& c);
void PaintTitleBanner(Canvas& c);
void PaintMainMenu(Canvas& c, bool sysop);
void PaintSysopMenu(Canvas& c);
void PaintSettingEntry(Canvas& c);
void PaintHallOfFame(Canvas& c);
void PaintBillionaireNotice(Canvas& c);
void PaintOutOf(Canvas& c, bool time);
void PaintComeBackTomorrow(Canvas& c);
void PaintWritingBulletins(Canvas& c);
void PaintMaxBetNotice(Canvas& c);
