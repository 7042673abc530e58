// Storing from the game: the records hand back what went wrong, and the game decides here what the
// sysop sees and whether the run stops. Every store is a transaction on what the file holds now.
#pragma once

#include <cstdint>
#include <string>

#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"

struct Visit;

// A data file that cannot be used stops the door: "Run-time error: cannot <operation> <file>:
// <reason>". A lock wait cut short by SIGTERM, SIGHUP or SIGINT is the door's ending instead.
[[noreturn]] void FatalFileError(const RecordError& error);

// The player file at start-up and for the club reset; each stops the door with the run-time report
// when the file cannot be used.
void CountStoredPlayers(Visit& visit);
// The caller's record found or made (FindOrCreatePlayer) becomes the game's current player. Stray bytes at the end and a record that
// gave another number get a line on the sysop's screen; a new caller when the file is full is
// turned away with a message to caller and sysop, and the door ends, the file left as it is.
void FindCaller(Visit& visit);
// The day this node plays on: today by its clock, or the game's last day when a machine whose clock
// is ahead has seen a later one, so a caller who moves between machines never gets a day twice.
std::string PlayDay(const Visit& visit);
// The first visit of a day (PlayerDailyRefresh on the PlayDay), after the day's roll.
void RefreshCallerForToday(Visit& visit);
// The file started over with the caller as its only record (RestartPlayerFile), kept as the current player.
void RestartPlayersWithCaller(Visit& visit);

// The caller's record stored (ChangePlayer: what this visit changed is added to what the file
// holds). Once play has started the same transaction takes from the record every whole minute
// completed on the door's clock and not yet taken, and the sysop's gifts and cuts of time since the
// last store, so the record holds what the caller is shown as left;
// the door's time limit then follows what the record has left, so nodes of the same caller share
// one allowance. A player file that cannot be written stops the door with the run-time report; a
// record found elsewhere after another node's club reset, or a full file, gets a line on the sysop's
// screen.
void StoreCaller(Visit& visit);
// The caller's record stored with the spin's cash and the minutes used so far.
void StoreSpinResult(Visit& visit);
// The start of play: from here on the minutes are taken as each one completes (StoreCaller, and the
// door's waits at every whole minute).
void StartChargingMinutes(Visit& visit);
// Every ending of a visit passes here: the whole minutes not yet taken (the part of a minute left
// is not charged), LastPlayed = the PlayDay, and the record stored, once the caller's record has
// been read.
void StoreCallerAtEnd(Visit& visit);

// One change of Stats.Dat (ChangeGameState). A failure gets one line on the sysop's screen and the
// game plays on with the record in memory; a lock wait cut short by an ending signal ends the door.
// Returns true when `change` made its change.
bool StoreStateChange(Visit& visit, const GameStateChange& change);
// Stats.Dat at start-up (LoadGameState): a file shorter than one record stops the door at start-up
// with its message; any other failure gets the one line, and the game plays on with the defaults.
void LoadStoredGameState(Visit& visit);
// The same report for a change made elsewhere (the day's roll).
void ReportStateChange(Visit& visit, const GameStateChangeResult& result);

// A Hallfame.Dat failure: one line on the sysop's screen per run, and the game plays on with the table
// in memory; a lock wait cut short by an ending signal ends the door.
void ReportHallOfFameProblem(Visit& visit, const RecordError& error);

// The sysop's line for a caller whose stored cash was damage (visit.notices.DamagedCashRecord), once.
void ReportDamagedCash(Visit& visit);

// The bet limit in force: Stats.Dat's, and 0 for one of 0 or less (none was ever drawn or set, or
// the file is damaged), under which every bet is refused: "MAX BET = $0!".
int32_t BetLimitInForce(const Visit& visit);
// The sysop told at start-up, with the lines read before the title, that no limit is set.
void ReportUnsetBetLimit(Visit& visit);
