// The whole visit of one caller, from door start to the final save.
#pragma once

void RunGame();
void ShowLocalInfo();
void RefuseNoAnsi();
void ShowVersionLine();
