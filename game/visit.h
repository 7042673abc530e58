// The steps of a visit around the menus: may the caller play, the start of play, and the end of
// play with its menu.
#pragma once

struct Door;
struct Visit;

void CheckAllowance(Visit& visit);
void StartPlay(Visit& visit);
void EndOfPlay(Visit& visit);
// The last screen of a visit: the version and the date it was compiled.
void ShowSignOff(Door& door);
