// The playing table: bets, spins, the status bar, and the checks that end the machine loop.
#pragma once

#include <string_view>

struct Visit;

void SlotMachine(Visit& visit);
void ShowMaxBetNotice(Visit& visit);
void DrawStatusBar(Visit& visit);
void MachineChecks(Visit& visit);

// One pass of the machine, in parts: the bet, cash and command fields written afresh (the bells
// flag refreshed, SpinWon cleared), and the S command: the spin when the bet allows one, then the
// status bar, the stores, the lights and the checks.
void DrawMachineFields(Visit& visit);
void SpinCommand(Visit& visit);
// The B command after its echo: the bet entry, until a bet the cash and the limit allow.
void ChangeBet(Visit& visit);

// A message in the command field for 2.5 seconds, with bells when they are on, then blanked over
// `width` cells.
void ShowMachineMessage(Visit& visit, std::string_view text, int width);
