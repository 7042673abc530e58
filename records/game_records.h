// The game's records as held in memory for the whole run: the current player, the player count,
// the game state, the two tables. One struct, so a test can start from a fresh one; the functions
// of records/ work on the one they are given and hold none themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/game_state_record.h"
#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"
#include "records/player_record.h"

struct GameRecords {
  PlayerRecord Player;       // the current player record (the caller's)
  // The caller's record as the file held it when this node last read or wrote it. What the game
  // changed in Player since then is what a store adds to the file: other nodes of the same caller
  // change the same record meanwhile. Empty until the record has been read.
  std::optional<PlayerRecord> PlayerStored;
  int16_t PlayerNo = 0;      // its record number, counted from 0 (= Player.RecordNo once found)
  int16_t PlayerCount = 0;   // records in the file as this node last counted, found, stored or rebuilt
  GameState State;
  bool BellsFlag = true;     // true exactly when State.BellsOn == 1; set by SetBellsFlag
  HighScoreTable HighScores = BuiltInHighScores();
  HallOfFameTable HallOfFame = BuiltInHallOfFame();

  // Set when an existing Stats.Dat / Hallfame.Dat could not be read: the game runs on with what it
  // holds in memory and never writes over the file. Reported once on the local screen.
  bool StateFileUnusable = false;
  bool HallFileUnusable = false;
};

// Classic names of the data files (found case-insensitively in DataDir()).
inline constexpr const char* kPlayerFileName = "Vellora.Dat";
inline constexpr const char* kGameStateFileName = "Stats.Dat";
inline constexpr const char* kHighScoreFileName = "HighScor.Dat";
inline constexpr const char* kHallOfFameFileName = "Hallfame.Dat";
