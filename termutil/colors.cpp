#include "termutil/colors.h"

#include "door/output.h"

void ColorRed() { DoorSetColor(4, 0); }
void ColorBlue() { DoorSetColor(1, 0); }
void ColorLightBlue() { DoorSetColor(9, 0); }
void ColorDarkGray() { DoorSetColor(8, 0); }
void ColorLightGray() { DoorSetColor(7, 0); }
void ColorLightMagenta() { DoorSetColor(13, 0); }
void ColorWhite() { DoorSetColor(15, 0); }
void ColorCyan() { DoorSetColor(3, 0); }
void ColorLightCyan() { DoorSetColor(11, 0); }
void ColorWhiteOnGray() { DoorSetColor(15, 7); }
void ColorBlackOnGray() { DoorSetColor(0, 7); }
void ColorGreenOnGray() { DoorSetColor(2, 7); }
void ColorRedOnGray() { DoorSetColor(4, 7); }
void ColorMagentaOnGray() { DoorSetColor(5, 7); }
void ColorYellowOnGray() { DoorSetColor(14, 7); }
void ColorBrownOnGray() { DoorSetColor(6, 7); }
void ColorDarkGrayOnGray() { DoorSetColor(8, 7); }
