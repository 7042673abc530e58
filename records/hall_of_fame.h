// Hallfame.Dat: the last five members of the Billionaires' Club, newest first.
// A read or write failure is handed back for the game to report; the game runs on with the table in
// memory, and an existing file that could not be read is never written over.
#pragma once

#include <string>

#include "records/data_files.h"
#include "records/game_records.h"
#include "records/hall_of_fame_table.h"

// A missing file gets the built-in table, written; otherwise the table is read from offset 0.
RecordError LoadHallOfFame(GameRecords& records);

// A new member at entry 1 (the others move down, entry 5 drops out), stored at once.
RecordError AddHallOfFameMember(GameRecords& records, const std::string& name, const std::string& date);
// The current player, with its LastPlayed (the day the winning visit began).
RecordError AddHallOfFameMember(GameRecords& records);
