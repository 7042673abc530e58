#include "records/game_records.h"

GameRecords gRecords;

void ResetGameRecords() { gRecords = GameRecords{}; }
