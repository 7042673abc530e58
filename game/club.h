// The progressive jackpot and the Billionaires' Club.
#pragma once

struct Visit;

// Five bars: the running jackpot paid, the jackpot screen, the jackpot back to its start.
void JackpotWin(Visit& visit);

// Once, when the machine loop has ended: above one billion the caller joins the club and the game
// starts afresh for everybody.
void BillionCheck(Visit& visit);

// The hall-of-fame entry, a fresh player file with the winner alone, fresh high scores.
void BillionReset(Visit& visit);

// The hall-of-fame screen with its five entries, then a pause.
void ShowHallOfFame(Visit& visit);

constexpr double kBillion = 1000000000.0;
