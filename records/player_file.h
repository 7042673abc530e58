// Vellora.Dat: one 62-byte PlayerRecord per caller who ever played, no header. Every operation opens
// the file, does its one access under an fcntl lock and closes it again.
// Failures other than a missing file are handed back (operation, file, reason); the game decides
// what the sysop sees and whether the run stops.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "records/data_files.h"
#include "records/game_records.h"
#include "records/player_record.h"

constexpr int16_t kMaxPlayers = 32767;  // record numbers are 16-bit
constexpr int16_t kDailyMinutes = 30;
constexpr double kNewPlayerCash = 1000;

// The number of whole records in `count` (0 when the file does not exist or cannot be opened).
struct PlayerCountResult {
  RecordError error;
  int16_t count = 0;
};
PlayerCountResult CountPlayers();

// Reads record n (1-based) into *dest; *dest is left as it was when that fails.
RecordError ReadPlayer(int16_t n, PlayerRecord* dest);

// Writes the record at position RecordNo, extending the file when that is its end.
RecordError WritePlayer(const PlayerRecord& record);

// A new player's record for `caller_name` (cut to 30), with `number` as RecordNo: 1,000 dollars,
// 30 minutes, "Never", spares 0.
PlayerRecord NewPlayerRecord(int16_t number, const std::string& caller_name);

// Stores the current player record (records.Player) where it belongs, as one transaction under
// one exclusive lock. The caller's record is found at its place while it is still this caller's
// (the same name), else by name (another caller's club reset has started the file over since), else
// it is added at the end; RecordNo and records.PlayerNo follow. The record is read as the file holds
// it now and gets what this visit changed since it last read it (records.PlayerStored): the cash
// won or lost, the minutes, a new LastPlayed (never one earlier than the file's). So the same caller playing on several nodes at once
// loses no node's spins, no node ever writes over another caller, and no two records share a name.
// A record the file no longer holds, or one never read, is stored as memory holds it. Then `change`
// (when given) changes the record as stored, and records.Player and PlayerStored become it.
struct PlayerStoreResult {
  RecordError error;
  bool moved = false;  // the record went to another place than it came from
  bool full = false;   // not found and no room left for it: not stored
};
using PlayerChange = std::function<void(PlayerRecord& stored)>;
PlayerStoreResult ChangePlayer(GameRecords& records, const PlayerChange& change);
PlayerStoreResult StorePlayer(GameRecords& records);

enum class FindResult {
  kFound,
  kCreated,
  kFull,    // a new caller, and the file already holds 32,767 records: nothing was written
  kFailed,  // the file could not be searched or written: see error
};
struct PlayerFindResult {
  RecordError error;
  FindResult outcome = FindResult::kFailed;
  int stray_bytes = 0;          // bytes at the end that are no whole record (ignored)
  int renumbered_record = 0;    // 1-based place of the found record when it gave another number
  int16_t claimed_number = 0;   // the number it gave
  // The caller's record as found (cash that was damage replaced) or as created and stored; empty
  // when the caller was not found and none was stored. Its RecordNo is its place in the file.
  std::optional<PlayerRecord> player;
  int16_t count = 0;            // records in the file once the caller's is there
  int damaged_cash_record = 0;  // 1-based place of the found record when its cash was damage; 0 if not
};

// Finds the caller's record, creating and storing one when the caller is new.
// The whole search and the append run under one exclusive lock, so two nodes never hand out the same
// record number. Names match by NameKey on their first 30 characters. A found record keeps its own
// place whatever number it gives. A found record whose cash no play can produce (AmountIsDamaged)
// gets the new-player cash instead, and damaged_cash_record names it. Nothing is kept in memory:
// the caller keeps what it needs (KeepFoundPlayer).
PlayerFindResult FindOrCreatePlayer(const std::string& caller_name);
// The found or created record becomes `records`' current player, as the file holds it, with its
// number and the player count; nothing changes when none was found or created.
void KeepFoundPlayer(const PlayerFindResult& found, GameRecords& records);

// True when two names are the same caller: NameKey of their first 30 characters are equal.
bool PlayerNameMatches(const std::string& stored_name, const std::string& caller_name);

// The first visit of a day, decided on the record as the file holds it (ChangePlayer): when `today`
// is later than its LastPlayed (DayIsLater), MinutesLeft = 30, LastPlayed = today, Cash = 1,000 if
// it is 0 or less.
// `changed` tells whether it changed anything.
struct PlayerRefreshResult {
  RecordError error;
  bool changed = false;
};
PlayerRefreshResult PlayerDailyRefresh(GameRecords& records, const std::string& today);

// The player file started afresh with the caller's new record as its only record (RecordNo 0 and
// the new-player defaults), for the Billionaires' Club reset. Done in place under one exclusive lock
// (emptied, then written), so another node never finds the file missing. The record stored is handed
// back as a created one (outcome kCreated, count 1) for the caller to keep (KeepFoundPlayer).
PlayerFindResult RestartPlayerFile(const std::string& caller_name);
