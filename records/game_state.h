// Stats.Dat: the GameState record (44 bytes at offset 0; a longer file keeps its trailing bytes).
// Failures are handed back for the game to report; it runs on with the record in memory, and an
// existing file it could not read is never written over.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state_record.h"

// At start-up. A missing file gets the defaults, written. What went wrong is handed back: an
// existing file that cannot be used is left alone for the run (unusable); one shorter than 44 bytes
// gives its size, and the game stops at start-up with ShortGameStateMessage. The file is not touched
// either way. Nothing is kept in memory: the caller keeps the record (KeepLoadedGameState).
struct GameStateLoad {
  RecordError error;
  int64_t short_size = -1;  // the size of a file shorter than one record; -1 otherwise
  std::optional<GameState> state;  // the record read, or the defaults for a missing file
  bool unusable = false;           // an existing file not to be used (or written) for the rest of the run
};
GameStateLoad LoadGameState();
// The loaded record becomes `records`' State, and an unusable file is marked StateFileUnusable;
// what the load did not give is left as it was.
void KeepLoadedGameState(const GameStateLoad& load, GameRecords& records);
// "■ ERROR: Stats.Dat is too short (N bytes); run Vellupgrade first!", or for a file shorter than
// the old release's 14 bytes "... is damaged (N bytes); remove it to start with the defaults!".
std::string ShortGameStateMessage(const std::string& path, int64_t size);

// A jackpot no play can leave: not an amount (AmountIsDamaged), or below the start jackpot that
// every win puts back and every spin adds to. Such a jackpot in the file is damage and is not paid.
bool JackpotIsDamaged(double jackpot);

// One change of Stats.Dat as a transaction, so that nodes sharing the file never undo each other:
// under one exclusive lock the record is read as the file holds it now, `change` changes only the
// fields it is about, and the record is written back; records.State then holds that record.
// `change` may store what belongs to the same step (the cash of a jackpot) while the lock is held,
// and returns false to leave the file as it is. A jackpot in the file that no play can produce
// (JackpotIsDamaged) is taken as the start jackpot before `change` sees it. When the file is unusable
// for the run, the change is made to the record in memory only.
using GameStateChange = std::function<bool(GameState& state)>;
struct GameStateChangeResult {
  RecordError error;
  bool jackpot_damaged = false;  // the file's jackpot was damage and was not used
  bool changed = false;          // `change` returned true (and, without an error, it is stored)
  int64_t short_size = -1;       // the size of a file shorter than one record; -1 otherwise
};
GameStateChangeResult ChangeGameState(GameRecords& records, const GameStateChange& change);

// Returns a uniform whole number from lo to hi (both included).
using DrawNumber = std::function<int32_t(int32_t lo, int32_t hi)>;

// Once a day, right after LoadGameState, as one ChangeGameState: when `today` is later than the
// file's LastDay (DayIsLater: never merely different), LastDay = today and, when RandomMaxBet is on, BetLimit = draw(1, 1000) * 1000. Whichever
// node comes first rolls the day; the others find it rolled. Returns true when this call rolled it;
// a failure to store goes to *result when given. The caller owns the random source.
bool DailyRoll(GameRecords& records, const std::string& today, const DrawNumber& draw,
               GameStateChangeResult* result = nullptr);
bool DailyRoll(GameRecords& records, const std::string& today, std::mt19937& rng);
bool DailyRoll(GameRecords& records, std::mt19937& rng);  // today from TodayString()

// The bells flag from BellsOn: true exactly when BellsOn == 1.
void SetBellsFlag(GameRecords& records);
inline bool BellsFlag(const GameRecords& records) { return records.BellsFlag; }
