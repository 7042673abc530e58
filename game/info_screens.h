// The screens that show the records: your info, the high scores, the end-of-play menu.
#pragma once

void ShowYourInfo();
void ShowHighScores();
void DrawEndOfPlayMenu();

// The fixed art of the three (info_art.cpp).
void DrawYourInfoScreen();
void DrawHighScoreScreen();
void DrawEndOfPlayScreen();
