// HighScor.Dat: the top ten, rebuilt from the built-in entries and every player record.
// A failure (other than a missing file) is handed back: operation, file and reason.
#pragma once

#include "records/data_files.h"
#include "records/game_records.h"
#include "records/high_score_table.h"

// A missing file gets the built-in table, written; otherwise the table is read from offset 0.
RecordError LoadHighScores(GameRecords& records);

// Writes records.HighScores at offset 0.
RecordError SaveHighScores(const GameRecords& records);

// Rebuilds records.HighScores from the built-in entries and every record of Vellora.Dat (in record
// order, so of equal amounts the higher record number ends above), then writes the file once.
// Updates records.PlayerCount.
RecordError RebuildHighScores(GameRecords& records);
