// One spin of the machine: the reels blanked, the jackpot raised, a draw from 1 to 1000, the
// outcome's credit paid or the bet taken, and then the reels drawn. What a spin decides is stored
// before the reels show it, so a hang-up or a kill loses only what the caller was not yet shown.
#pragma once

#include "game/outcomes.h"

struct Visit;

// Called by SlotMachine only when 0 < CurrentBet <= Cash.
void SpinDraw(Visit& visit);

// The part of a spin after the draw: the outcome of `draw` shown and paid (tests force a draw).
void ApplyDraw(Visit& visit, int draw);

void LosingSpin(Visit& visit);

// Adds this spin's rise to the jackpot Stats.Dat holds now; RunningJackpot becomes what it holds.
void RaiseJackpot(Visit& visit);

// One operation per winning outcome: draws its reels and pays its credit. The jackpot's is
// JackpotWin (club.h).
void FiveCherries(Visit& visit);
void FourCherries(Visit& visit);
void ThreeCherries(Visit& visit);
void TwoCherries(Visit& visit);
void OneCherry(Visit& visit);
void FiveLemons(Visit& visit);
void FourLemons(Visit& visit);
void ThreeLemons(Visit& visit);
void TwoLemons(Visit& visit);
void FiveOranges(Visit& visit);
void FourOranges(Visit& visit);
void ThreeOranges(Visit& visit);
void FivePlums(Visit& visit);
void FourPlums(Visit& visit);
void FiveBells(Visit& visit);

// Draws a line on reels 1 to 5, 300 ms after each reel.
void DrawReelLine(Visit& visit, const ReelLine& line);
