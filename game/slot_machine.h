// The playing table: bets, spins, the status bar, and the checks that end the machine loop.
#pragma once

#include <string_view>

void SlotMachine();
void ShowMaxBetNotice();
void DrawStatusBar();
void MachineChecks();

// A message in the command field for 2.5 seconds, with bells when they are on, then blanked over
// `width` cells.
void ShowMachineMessage(std::string_view text, int width);
