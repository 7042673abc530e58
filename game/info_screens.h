// The screens that show the records: your info, the high scores, the end-of-play menu.
#pragma once

struct Visit;

void ShowYourInfo(Visit& visit);
void ShowHighScores(Visit& visit);
void DrawEndOfPlayMenu(Visit& visit);

// The fixed art of the three (info_art.cpp).
void DrawYourInfoScreen(Visit& visit);
void DrawHighScoreScreen(Visit& visit);
void DrawEndOfPlayScreen(Visit& visit);
