// The two bulletins written as a caller's exit through Q writes them: the top ten rebuilt from the
// player file (as the end of play does), read back, and both bulletins written by the game's writers.
#pragma once

#include "records/data_files.h"
#include "records/game_records.h"

RecordError WriteBulletinsNow(GameRecords& records);
