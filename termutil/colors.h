// The game's palette: each shortcut is one DoorSetColor call.
#pragma once

void ColorRed();
void ColorBlue();
void ColorLightBlue();
void ColorDarkGray();
void ColorLightGray();
void ColorLightMagenta();
void ColorWhite();
void ColorCyan();
void ColorLightCyan();
void ColorWhiteOnGray();
void ColorBlackOnGray();
void ColorGreenOnGray();
void ColorRedOnGray();
void ColorMagentaOnGray();
void ColorYellowOnGray();
void ColorBrownOnGray();
void ColorDarkGrayOnGray();
