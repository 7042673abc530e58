// The screens that show the records: your info, the high scores, the end-of-play menu.
#pragma once

struct Door;
struct Visit;

void ShowYourInfo(Visit& visit);
void ShowHighScores(Visit& visit);
void DrawEndOfPlayMenu(Door& door);

// The fixed art of the three (info_art.cpp).
void DrawYourInfoScreen(Door& door);
void DrawHighScoreScreen(Door& door);
void DrawEndOfPlayScreen(Door& door);
