#include "records/player_file.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "records/data_files.h"
#include "records/day_order.h"
#include "termutil/format.h"

namespace {

// A result that carries what went wrong.
template <typename Result>
Result Failed(Result result, RecordError error) {
  result.error = std::move(error);
  return result;
}

int16_t WholeRecords(int64_t size) {
  return static_cast<int16_t>(std::min<int64_t>(size / static_cast<int64_t>(kPlayerRecordSize), kMaxPlayers));
}

int64_t RecordOffset(int16_t record_no) { return static_cast<int64_t>(record_no) * kPlayerRecordSize; }

// The player file opened for a change (created when missing, never truncated) under one exclusive
// lock; *size is its length when asked for. A jackpot takes it inside Stats.Dat's lock, so no other
// file's lock is ever taken while this one is held.
RecordError OpenForChange(const std::string& path, bool exists, FileHandle* file, FileLock* lock, int64_t* size) {
  if (const int err = OpenFile(path, OpenMode::kCreate, file)) return RecordError::Of(exists ? "open" : "create", path, err);
  if (const int err = LockFile(*file, LockKind::kExclusive, lock)) return RecordError::Of("lock", path, err);
  if (size == nullptr) return {};
  if (const int err = FileSize(*file, size)) return RecordError::Of("read", path, err);
  return {};
}

// A record written at its place; one that was to extend the file and could not be written whole (a
// full disk) is cut off again, so no node finds a piece of a record at the end.
int WriteRecord(const FileHandle& file, int16_t place, int16_t count, int64_t size, const uint8_t* buf) {
  const int err = WriteAt(file, RecordOffset(place), buf, kPlayerRecordSize);
  if (err != 0 && place >= count) TruncateFile(file, size);
  return err;
}

int16_t ClampMinutes(int minutes) { return static_cast<int16_t>(std::clamp(minutes, -32768, 32767)); }

RecordError TooLargeToStore(const std::string& path) {
  return RecordError::Of("write", path, "the amount of cash is too large to be stored (floating-point overflow)");
}

}  // namespace

PlayerCountResult CountPlayers() {
  PlayerCountResult result;
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  if (!exists) return result;
  FileHandle file;
  if (OpenFile(path, OpenMode::kRead, &file) != 0) return result;
  int64_t size = 0;
  if (const int err = FileSize(file, &size)) return Failed(result, RecordError::Of("read", path, err));
  if (const int err = file.Close()) return Failed(result, RecordError::Of("close", path, err));
  result.count = WholeRecords(size);
  return result;
}

RecordError ReadPlayer(int16_t n, PlayerRecord* dest) {
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  if (n < 1) return RecordError::Of("read", path, "record " + std::to_string(n) + " does not exist");
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kRead, &file)) return RecordError::Of("open", path, err);
  FileLock lock;
  if (const int err = LockFile(file, LockKind::kShared, &lock)) return RecordError::Of("lock", path, err);
  uint8_t buf[kPlayerRecordSize];
  size_t got = 0;
  if (const int err = ReadAt(file, RecordOffset(static_cast<int16_t>(n - 1)), buf, sizeof buf, &got))
    return RecordError::Of("read", path, err);
  if (got != sizeof buf)
    return RecordError::Of("read", path, "record " + std::to_string(n) + " lies beyond the end of the file");
  lock.Release();
  if (const int err = file.Close()) return RecordError::Of("close", path, err);
  *dest = DecodePlayerRecord(buf);
  return {};
}

RecordError WritePlayer(const PlayerRecord& record) {
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  if (record.RecordNo < 0)
    return RecordError::Of("write", path, "record number " + std::to_string(record.RecordNo) + " is not a position");
  uint8_t buf[kPlayerRecordSize];
  if (!EncodePlayerRecord(record, buf)) return TooLargeToStore(path);
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kReadWrite, &file)) return RecordError::Of("open", path, err);
  FileLock lock;
  if (const int err = LockFile(file, LockKind::kExclusive, &lock)) return RecordError::Of("lock", path, err);
  if (const int err = WriteAt(file, RecordOffset(record.RecordNo), buf, sizeof buf))
    return RecordError::Of("write", path, err);
  lock.Release();
  if (const int err = file.Close()) return RecordError::Of("close", path, err);
  return {};
}

PlayerRecord NewPlayerRecord(int16_t number, const std::string& caller_name) {
  PlayerRecord r;
  r.RecordNo = number;
  r.Name = caller_name.substr(0, kPlayerNameLength);
  r.Cash = kNewPlayerCash;
  r.MinutesLeft = kDailyMinutes;
  r.LastPlayed = "Never";
  return r;
}

void KeepFoundPlayer(const PlayerFindResult& found, GameRecords& records) {
  if (!found.player) return;
  records.Player = *found.player;
  records.PlayerStored = *found.player;
  records.PlayerNo = found.player->RecordNo;
  records.PlayerCount = found.count;
}

bool PlayerNameMatches(const std::string& stored_name, const std::string& caller_name) {
  // The file keeps 30 characters of a name, so a longer caller name is matched on those 30: the
  // caller finds the record again instead of getting a new one at every visit.
  return NameKey(stored_name.substr(0, kPlayerNameLength)) == NameKey(caller_name.substr(0, kPlayerNameLength));
}

PlayerFindResult FindOrCreatePlayer(const std::string& caller_name) {
  PlayerFindResult result;
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  FileHandle file;
  FileLock lock;
  int64_t size = 0;
  // Searched under one exclusive lock, so two nodes with new callers at once append one after the
  // other and never share a record number.
  if (RecordError e = OpenForChange(path, exists, &file, &lock, &size)) return Failed(result, std::move(e));
  result.stray_bytes = static_cast<int>(size % static_cast<int64_t>(kPlayerRecordSize));
  const int16_t count = WholeRecords(size);

  const std::string wanted = NameKey(caller_name.substr(0, kPlayerNameLength));
  constexpr int kChunkRecords = 1024;
  std::vector<uint8_t> chunk(kChunkRecords * kPlayerRecordSize);
  for (int first = 0; first < count; first += kChunkRecords) {
    const int n = std::min(kChunkRecords, count - first);
    const size_t want = static_cast<size_t>(n) * kPlayerRecordSize;
    size_t got = 0;
    if (const int err = ReadAt(file, static_cast<int64_t>(first) * kPlayerRecordSize, chunk.data(), want, &got))
      return Failed(result, RecordError::Of("read", path, err));
    if (got != want) return Failed(result, RecordError::Of("read", path, "the file grew shorter while it was read"));
    for (int i = 0; i < n; ++i) {
      const uint8_t* rec = chunk.data() + static_cast<size_t>(i) * kPlayerRecordSize;
      PlayerRecord r = DecodePlayerRecord(rec);
      if (NameKey(r.Name) != wanted) continue;
      const auto position = static_cast<int16_t>(first + i);
      if (r.RecordNo != position) {
        // A damaged number would send every later write of this record elsewhere in the file.
        result.renumbered_record = position + 1;
        result.claimed_number = r.RecordNo;
        r.RecordNo = position;
      }
      if (AmountIsDamaged(r.Cash)) {
        // Never paid out, ranked, or taken for a billion that would start the club's reset.
        result.damaged_cash_record = position + 1;
        r.Cash = kNewPlayerCash;
      }
      result.player = r;
      result.count = count;
      lock.Release();
      if (const int err = file.Close()) return Failed(result, RecordError::Of("close", path, err));
      result.outcome = FindResult::kFound;
      return result;
    }
  }

  if (count >= kMaxPlayers) {
    result.outcome = FindResult::kFull;
    return result;
  }
  const PlayerRecord created = NewPlayerRecord(count, caller_name);
  uint8_t buf[kPlayerRecordSize];
  if (!EncodePlayerRecord(created, buf)) return Failed(result, TooLargeToStore(path));
  if (const int err = WriteRecord(file, count, count, size, buf))
    return Failed(result, RecordError::Of("write", path, err));
  lock.Release();
  result.player = created;
  result.count = static_cast<int16_t>(count + 1);
  if (const int err = file.Close()) return Failed(result, RecordError::Of("close", path, err));
  result.outcome = FindResult::kCreated;
  return result;
}

PlayerStoreResult ChangePlayer(GameRecords& records, const PlayerChange& change) {
  PlayerStoreResult result;
  PlayerRecord& me = records.Player;
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  uint8_t buf[kPlayerRecordSize];
  FileHandle file;
  FileLock lock;
  int64_t size = 0;
  if (RecordError e = OpenForChange(path, exists, &file, &lock, &size)) return Failed(result, std::move(e));
  const int16_t count = WholeRecords(size);
  PlayerRecord found;
  auto same_at = [&](int16_t position, bool* same) -> int {
    size_t got = 0;
    const int err = ReadAt(file, RecordOffset(position), buf, sizeof buf, &got);
    *same = false;
    if (err == 0 && got == sizeof buf) {
      found = DecodePlayerRecord(buf);
      *same = PlayerNameMatches(found.Name, me.Name);
    }
    return err;
  };
  int16_t place = -1;
  bool same = false;
  if (me.RecordNo >= 0 && me.RecordNo < count) {
    if (const int err = same_at(me.RecordNo, &same)) return Failed(result, RecordError::Of("read", path, err));
    if (same) place = me.RecordNo;
  }
  for (int16_t i = 0; place < 0 && i < count; ++i) {
    if (const int err = same_at(i, &same)) return Failed(result, RecordError::Of("read", path, err));
    if (same) place = i;
  }
  // What this visit changed since the record was last read: the file's record gets the same changes,
  // so what another node of the same caller stored meanwhile stays. A record never read is stored as
  // memory holds it, and so is one that is gone from the file (another caller's club reset).
  const std::optional<PlayerRecord>& base = records.PlayerStored;
  const bool deltas = base.has_value() && PlayerNameMatches(base->Name, me.Name);
  PlayerRecord r = deltas && place >= 0 ? found : me;
  if (place >= 0 && deltas) {
    if (AmountIsDamaged(r.Cash)) r.Cash = kNewPlayerCash;  // as FindOrCreatePlayer took it
    r.Cash += me.Cash - base->Cash;
    r.MinutesLeft = ClampMinutes(r.MinutesLeft + (me.MinutesLeft - base->MinutesLeft));
    // A day stored by another machine a day ahead is not moved back.
    if (me.LastPlayed != base->LastPlayed) r.LastPlayed = LaterDay(r.LastPlayed, me.LastPlayed);
  }
  if (place < 0) {
    if (count >= kMaxPlayers) {
      result.full = true;
      return result;
    }
    place = count;
  }
  if (change) change(r);
  result.moved = place != me.RecordNo;
  r.RecordNo = place;
  if (!EncodePlayerRecord(r, buf)) return Failed(result, TooLargeToStore(path));
  if (const int err = WriteRecord(file, place, count, size, buf)) return Failed(result, RecordError::Of("write", path, err));
  lock.Release();
  me = r;
  records.PlayerStored = r;
  records.PlayerNo = place;
  if (place >= count) records.PlayerCount = static_cast<int16_t>(count + 1);
  if (const int err = file.Close()) return Failed(result, RecordError::Of("close", path, err));
  return result;
}

PlayerStoreResult StorePlayer(GameRecords& records) { return ChangePlayer(records, nullptr); }

PlayerRefreshResult PlayerDailyRefresh(GameRecords& records, const std::string& today) {
  PlayerRefreshResult result;
  // Decided on the record as the file holds it now: another node of the same caller may have
  // given today's minutes already, and they are not given twice.
  result.error = ChangePlayer(records, [&](PlayerRecord& r) {
    if (!DayIsLater(today, r.LastPlayed)) return;
    r.MinutesLeft = kDailyMinutes;
    r.LastPlayed = today;
    if (r.Cash <= 0) r.Cash = kNewPlayerCash;
    result.changed = true;
  }).error;
  return result;
}

PlayerFindResult RestartPlayerFile(const std::string& caller_name) {
  PlayerFindResult result;
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  FileHandle file;
  FileLock lock;
  if (RecordError e = OpenForChange(path, exists, &file, &lock, nullptr)) return Failed(result, std::move(e));
  const PlayerRecord created = NewPlayerRecord(0, caller_name);
  uint8_t buf[kPlayerRecordSize];
  if (!EncodePlayerRecord(created, buf)) return Failed(result, TooLargeToStore(path));
  if (const int err = TruncateFile(file, 0)) return Failed(result, RecordError::Of("empty", path, err));
  if (const int err = WriteRecord(file, 0, 0, 0, buf)) return Failed(result, RecordError::Of("write", path, err));
  lock.Release();
  result.player = created;
  result.count = 1;
  if (const int err = file.Close()) return Failed(result, RecordError::Of("close", path, err));
  result.outcome = FindResult::kCreated;
  return result;
}
