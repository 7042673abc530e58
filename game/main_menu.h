// The menu after the title: instructions, chart, figures, scores, the machine, the sysop menu.
#pragma once

struct Visit;

// Returns when the caller has played (P) or quit (Q).
void MainMenu(Visit& visit);

// True when the caller gets the sysop variant (compared afresh on every pass). While the level
// in Stats.Dat is 0 (not set), only a local caller does.
bool CallerIsSysop(Visit& visit);
