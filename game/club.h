// The progressive jackpot and the Billionaires' Club.
#pragma once

// Five bars: the running jackpot paid, the jackpot screen, the jackpot back to its start.
void JackpotWin();

// Once, when the machine loop has ended: above one billion the caller joins the club and the game
// starts afresh for everybody.
void BillionCheck();

// The hall-of-fame entry, a fresh player file with the winner alone, fresh high scores.
void BillionReset();

// The hall-of-fame screen with its five entries, then a pause.
void ShowHallOfFame();

constexpr double kBillion = 1000000000.0;
