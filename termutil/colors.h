// The game's palette: each shortcut is one DoorSetColor call.
#pragma once

struct Door;

void ColorRed(Door& door);
void ColorBlue(Door& door);
void ColorLightBlue(Door& door);
void ColorDarkGray(Door& door);
void ColorLightGray(Door& door);
void ColorLightMagenta(Door& door);
void ColorWhite(Door& door);
void ColorCyan(Door& door);
void ColorLightCyan(Door& door);
void ColorWhiteOnGray(Door& door);
void ColorBlackOnGray(Door& door);
void ColorGreenOnGray(Door& door);
void ColorRedOnGray(Door& door);
void ColorMagentaOnGray(Door& door);
void ColorYellowOnGray(Door& door);
void ColorBrownOnGray(Door& door);
void ColorDarkGrayOnGray(Door& door);
