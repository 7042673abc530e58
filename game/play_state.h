// The play state of one visit: the bet, the running jackpot and the flags the menus and the machine
// pass between them. One struct, so a test starts from a fresh one.
#pragma once

#include <cstdint>

#include "game/outcomes.h"

// Daily play needs this many minutes; below it the caller is out of time.
constexpr int kMinutesToPlay = 2;

struct PlayState {
  double CurrentBet = 0;                 // whole dollars
  double RunningJackpot = kJackpotStart; // the jackpot as this visit's spins move it
  bool MayPlay = false;                  // passed CheckAllowance
  bool PlayStarted = false;              // StartPlay ran in this visit
  bool LeaveMachine = false;             // end the machine loop after this pass
  bool SpinWon = false;                  // the last spin paid
  int16_t LightsAllowed = 1;             // win lights may follow a win (not after the jackpot)
  // The caller's minutes once play has started: every whole minute on the door's clock is taken
  // from the record as it completes, so what the caller is shown as left is what the record holds,
  // and a visit cut short however it ends has paid every minute it completed.
  int MinutesCharged = 0;                // minutes of the door's clock taken from the record
  int TimeAllowedGiven = 0;              // the door's time limit as last set from the record

  // For the sysop's log of the visit: what the spins did, apart from what others changed meanwhile.
  int Spins = 0;
  double SpinNet = 0;                    // cash won less cash bet and lost, jackpots included
  double JackpotsWon = 0;
  bool Quit = false;                     // left through Q of the end-of-play menu

  // What the last spin drew and showed, for tests and benchmarks to look at.
  int LastDraw = 0;
  ReelLine LastLine{};
};
