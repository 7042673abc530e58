// The steps of a visit around the menus: may the caller play, the start of play, and the end of
// play with its menu.
#pragma once

// Daily play needs this many minutes; below it the caller is out of time.
constexpr int kMinutesToPlay = 2;

void CheckAllowance();
void StartPlay();
void EndOfPlay();
