#include "records/game_records.h"

GameRecords gRecords;
