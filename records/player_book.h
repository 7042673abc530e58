// The player file as the sysop's tools see it: every record with what is damaged in it, one record
// found by name (as the game finds a caller) or by its number, and the changes a sysop makes, each a
// transaction under the file's exclusive lock like the game's own stores. A node stores a caller's
// record as deltas on what the file holds (ChangePlayer), so a field changed here is kept together
// with what that caller's node adds to it afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/data_files.h"
#include "records/player_record.h"

// What is wrong with a record as stored; nothing is repaired by reading it.
struct PlayerDamage {
  bool cash = false;    // no amount play can produce (AmountIsDamaged)
  bool number = false;  // RecordNo is not the record's place
  bool date = false;    // LastPlayed is neither MM/DD/YY nor "Never"
  bool name = false;    // empty, or holding control bytes
  bool Any() const { return cash || number || date || name; }
};
PlayerDamage DamageOf(const PlayerRecord& record, int place);

struct PlayerEntry {
  int place = 0;  // 0-based position in the file (the record's number as the game uses it)
  PlayerRecord record;
  PlayerDamage damage;
};

struct PlayerBook {
  RecordError error;
  std::vector<PlayerEntry> entries;
  int stray_bytes = 0;  // bytes at the end that are no whole record
};
// The whole file in one read under a shared lock. A missing file is an empty book.
PlayerBook ReadPlayerBook();

// Which record a sysop means: a name, matched as the game matches a caller's (first 30 characters,
// NameKey), or "#N", the record at place N (1-based, as the list shows it).
struct PlayerSelector {
  std::string name;  // code page 437
  int number = 0;    // 1-based; 0 when a name is given
};
// From what the sysop typed (UTF-8): "#N" is a number; false when "#..." is not one.
bool ParsePlayerSelector(const std::string& text, PlayerSelector* out);
std::vector<const PlayerEntry*> FindPlayers(const PlayerBook& book, const PlayerSelector& who);

// What a change did. Exactly one match is changed; none or several change nothing (matches says which).
struct PlayerChangeResult {
  RecordError error;
  std::vector<PlayerEntry> matches;
  std::optional<PlayerEntry> after;  // the record as stored
  std::string refused;               // why the change was not made (said by the change itself)
  int moved_place = -1;              // removal: the last record's old place, moved into the hole
};
// `edit` changes the record as the file holds it now, or returns why it will not (nothing is stored).
using PlayerEdit = std::function<std::string(PlayerRecord& stored)>;
PlayerChangeResult ChangeStoredPlayer(const PlayerSelector& who, const PlayerEdit& edit);
// Removes the record: the file's last record takes its place (with that place as its number) and the
// file is one record shorter, so no other record changes place. `may_remove` is asked under the
// lock (is the caller playing now?) and returns why not, or "".
PlayerChangeResult RemoveStoredPlayer(const PlayerSelector& who,
                                      const std::function<std::string(const PlayerRecord&)>& may_remove);

// The record of a caller who is playing: at the place their node found it (`hint`, 0-based) while it
// is still theirs, else by name (records move); null when the file no longer holds one.
const PlayerEntry* FindPlayingRecord(const PlayerBook& book, const std::string& name, int hint);
