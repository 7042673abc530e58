// Stats.Dat: the GameState record (44 bytes at offset 0; a longer file keeps its trailing bytes).
// Read and write failures are reported once on the local screen; the game then runs on with the record
// in memory and never writes over the file.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "records/game_records.h"
#include "records/game_state_record.h"

// At start-up. A missing file gets the defaults, written. An existing file shorter than 44 bytes
// stops the door at start-up (DoorStartupError) with a message that names Vellupgrade; the file is
// not touched.
void LoadGameState();

// Writes gRecords.State at offset 0 (only the first 44 bytes of the file change).
void SaveGameState();

// Returns a uniform whole number from lo to hi (both included).
using DrawNumber = std::function<int32_t(int32_t lo, int32_t hi)>;

// Once a day, right after LoadGameState: when LastDay is not `today`, LastDay = today and the record
// is saved; then, when RandomMaxBet is on, BetLimit = draw(1, 1000) * 1000 and saved again.
// Returns true when the day rolled. The caller owns the random source (and its reseeding).
bool DailyRoll(const std::string& today, const DrawNumber& draw);
bool DailyRoll(const std::string& today, std::mt19937& rng);
bool DailyRoll(std::mt19937& rng);  // today from TodayString()

// The bells flag from BellsOn: true exactly when BellsOn == 1.
void SetBellsFlag();
inline bool BellsFlag() { return gRecords.BellsFlag; }
