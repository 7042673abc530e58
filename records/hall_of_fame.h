// Hallfame.Dat: the last five members of the Billionaires' Club, newest first.
// Read and write failures are reported once on the local screen; the game runs on with the table in
// memory and never writes over the file.
#pragma once

#include <string>

#include "records/game_records.h"
#include "records/hall_of_fame_table.h"

// A missing file gets the built-in table, written; otherwise the table is read from offset 0.
void LoadHallOfFame();

// Writes gRecords.HallOfFame at offset 0.
void SaveHallOfFame();

// A new member at entry 1 (the others move down, entry 5 drops out), then SaveHallOfFame.
void AddHallOfFameMember(const std::string& name, const std::string& date);
// The current player, with its LastPlayed (the day the winning visit began).
void AddHallOfFameMember();
