// The whole visit of one caller, from door start to the final save.
#pragma once

struct Visit;

void RunGame(Visit& visit);
void ShowLocalInfo(Visit& visit);
void RefuseNoAnsi(Visit& visit);
void ShowVersionLine(Visit& visit);
