// The sysop's settings from inside the game: bet limit, the level that opens this menu, bells, and
// the random daily bet limit. Every change is stored in Stats.Dat at once.
#pragma once

struct Visit;

void SysopMenu(Visit& visit);
void BetLimitEntry(Visit& visit);
void SecLevelEntry(Visit& visit);

constexpr int kMaxBetLimit = 1000000;
