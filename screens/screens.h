// The game's fixed screens. Each is drawn by one call without arguments; the game then writes its
// own values into the places the art leaves empty. What each call does around the art (clear,
// PAUSE, colour) is the screen's ScreenSteps in its table. Cursor and colour afterwards:
//   DrawSlotMachine        clears; column 1, row 22, white on black; row 23 untouched
//   DrawPayoffChart        clears; waits at its grey PAUSE (column 50, row 19), then white
//   DrawJackpot            clears; waits at its PAUSE (column 33, row 23), colour as the prompt left it
//   DrawInstructions       clears; waits at its grey PAUSE (column 33, row 20), then white
//   DrawTitleBanner        clears; column 1, row 21, white
//   DrawMainMenuSysop      clears; column 1, row 20, white (key prompt at column 34, row 17)
//   DrawMainMenuPlayer     clears; column 1, row 21 (key prompt at column 34, row 17)
//   DrawSysopMenu          clears; column 1, row 20, light grey (key prompt at column 34, row 17)
//   DrawSettingEntry       clears; column 1, row 12, light grey (question on row 7, input 36, 9)
//   DrawHallOfFame         clears; column 1, row 22, white (names at 19, dates at 49)
//   DrawBillionaireNotice  clears; column 1, row 14, white
//   DrawOutOfTime          white, clears; column 1, row 10, white
//   DrawOutOfMoney         white, clears; column 1, row 10, white
//   DrawComeBackTomorrow   drawn below the two above, no clear; waits at its PAUSE (34, 24), white
//   DrawWritingBulletins   clears; column 1, row 9, white
//   DrawMaxBetNotice       clears; column 1, row 15, light grey (amount on row 12)
#pragma once

struct Door;

enum class ScreenId;  // screens/screen_art.h

// Draws one screen as its table row says; the calls below name them for the game.
void DrawScreen(Door& door, ScreenId id);

void DrawSlotMachine(Door& door);
void DrawPayoffChart(Door& door);
void DrawJackpot(Door& door);
void DrawInstructions(Door& door);
void DrawTitleBanner(Door& door);
void DrawMainMenuSysop(Door& door);
void DrawMainMenuPlayer(Door& door);
void DrawSysopMenu(Door& door);
void DrawSettingEntry(Door& door);
void DrawHallOfFame(Door& door);
void DrawBillionaireNotice(Door& door);
void DrawOutOfTime(Door& door);
void DrawOutOfMoney(Door& door);
void DrawComeBackTomorrow(Door& door);
void DrawWritingBulletins(Door& door);
void DrawMaxBetNotice(Door& door);
