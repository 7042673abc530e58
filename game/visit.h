// The steps of a visit around the menus: may the caller play, the start of play, and the end of
// play with its menu.
#pragma once


void CheckAllowance();
void StartPlay();
void EndOfPlay();
// The last screen of a visit: the version and the date it was compiled.
void ShowSignOff();
