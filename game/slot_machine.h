// The playing table: bets, spins, the status bar, and the checks that end the machine loop.
#pragma once

#include <string_view>

void SlotMachine();
void ShowMaxBetNotice();
void DrawStatusBar();
void MachineChecks();

// One pass of the machine, in parts: the bet, cash and command fields written afresh (the bells
// flag refreshed, SpinWon cleared), and the S command: the spin when the bet allows one, then the
// status bar, the stores, the lights and the checks.
void DrawMachineFields();
void SpinCommand();
// The B command after its echo: the bet entry, until a bet the cash and the limit allow.
void ChangeBet();

// A message in the command field for 2.5 seconds, with bells when they are on, then blanked over
// `width` cells.
void ShowMachineMessage(std::string_view text, int width);
