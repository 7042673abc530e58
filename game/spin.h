// One spin of the machine: the reels blanked, the jackpot raised, a draw from 1 to 1000, the
// outcome's credit paid or the bet taken, and then the reels drawn. What a spin decides is stored
// before the reels show it, so a hang-up or a kill loses only what the caller was not yet shown.
#pragma once

#include "game/outcomes.h"

// Called by SlotMachine only when 0 < CurrentBet <= Cash.
void SpinDraw();

// The part of a spin after the draw: the outcome of `draw` shown and paid (tests force a draw).
void ApplyDraw(int draw);

void LosingSpin();

// Adds this spin's rise to the jackpot Stats.Dat holds now; RunningJackpot becomes what it holds.
void RaiseJackpot();

// One operation per winning outcome: draws its reels and pays its credit. The jackpot's is
// JackpotWin (club.h).
void FiveCherries();
void FourCherries();
void ThreeCherries();
void TwoCherries();
void OneCherry();
void FiveLemons();
void FourLemons();
void ThreeLemons();
void TwoLemons();
void FiveOranges();
void FourOranges();
void ThreeOranges();
void FivePlums();
void FourPlums();
void FiveBells();

// Draws a line on reels 1 to 5, 300 ms after each reel.
void DrawReelLine(const ReelLine& line);
