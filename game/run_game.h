// The whole visit of one caller, from door start to the final save.
#pragma once

struct Door;
struct Visit;

void RunGame(Visit& visit);
void ShowLocalInfo(Visit& visit);
void RefuseNoAnsi(Door& door);
void ShowVersionLine(Door& door);
