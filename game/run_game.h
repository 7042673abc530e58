// The whole visit of one caller, from door start to the final save.
#pragma once

struct Door;
struct Visit;

// The whole visit. A run-time error (a data file that cannot be used) is reported to the sysop, and
// the caller still on the line is sent kGameStopsText before the goodbye.
void RunGame(Visit& visit);
inline constexpr char kGameStopsText[] = "Sorry, the game must stop: its files cannot be used. Please tell the sysop.";
void ShowLocalInfo(Visit& visit);
void RefuseNoAnsi(Door& door);
void ShowVersionLine(Door& door);
