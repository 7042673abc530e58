// The light bar on row 2 of the machine after a winning spin: one of three shows, with bells.
#pragma once

#include <cstdint>

struct Door;
struct Visit;

void WinLights(Visit& visit);
// Shows the chosen show (0 sweep, 1 blink, 2 alternate); WinLights draws the choice at random.
void WinLightsShow(Visit& visit, int show);

// Writes ch count times, waiting delay_ms after each; nothing when count <= 0.
void SlowRepeat(Door& door, uint8_t ch, int count, int delay_ms);
