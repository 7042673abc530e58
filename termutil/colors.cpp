#include "termutil/colors.h"

#include "door/door.h"
#include "door/output.h"

void ColorRed(Door& door) { DoorSetColor(door, 4, 0); }
void ColorBlue(Door& door) { DoorSetColor(door, 1, 0); }
void ColorLightBlue(Door& door) { DoorSetColor(door, 9, 0); }
void ColorDarkGray(Door& door) { DoorSetColor(door, 8, 0); }
void ColorLightGray(Door& door) { DoorSetColor(door, 7, 0); }
void ColorLightMagenta(Door& door) { DoorSetColor(door, 13, 0); }
void ColorWhite(Door& door) { DoorSetColor(door, 15, 0); }
void ColorCyan(Door& door) { DoorSetColor(door, 3, 0); }
void ColorLightCyan(Door& door) { DoorSetColor(door, 11, 0); }
void ColorWhiteOnGray(Door& door) { DoorSetColor(door, 15, 7); }
void ColorBlackOnGray(Door& door) { DoorSetColor(door, 0, 7); }
void ColorGreenOnGray(Door& door) { DoorSetColor(door, 2, 7); }
void ColorRedOnGray(Door& door) { DoorSetColor(door, 4, 7); }
void ColorMagentaOnGray(Door& door) { DoorSetColor(door, 5, 7); }
void ColorYellowOnGray(Door& door) { DoorSetColor(door, 14, 7); }
void ColorBrownOnGray(Door& door) { DoorSetColor(door, 6, 7); }
void ColorDarkGrayOnGray(Door& door) { DoorSetColor(door, 8, 7); }
