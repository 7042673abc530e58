// The sysop's settings from inside the game: bet limit, the level that opens this menu, bells, and
// the random daily bet limit. Every change is stored in Stats.Dat at once.
#pragma once

void SysopMenu();
void BetLimitEntry();
void SecLevelEntry();

constexpr int kMaxBetLimit = 1000000;
