#include "records/player_book.h"

#include <algorithm>
#include <utility>

#include "platform/cp437.h"
#include "platform/files.h"
#include "records/game_records.h"
#include "records/player_file.h"

namespace {

bool IsDate(const std::string& s) {
  if (s == "Never") return true;
  if (s.size() != 8 || s[2] != '/' || s[5] != '/') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (s[i] < '0' || s[i] > '9') return false;
  const int month = (s[0] - '0') * 10 + (s[1] - '0');
  const int day = (s[3] - '0') * 10 + (s[4] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::vector<PlayerEntry> Decode(const std::vector<uint8_t>& all, int count) {
  std::vector<PlayerEntry> entries(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    PlayerEntry& e = entries[static_cast<size_t>(i)];
    e.place = i;
    e.record = DecodePlayerRecord(all.data() + static_cast<size_t>(i) * kPlayerRecordSize);
    e.damage = DamageOf(e.record, i);
  }
  return entries;
}

// The file's bytes read whole under a lock already held.
RecordError ReadWhole(const FileHandle& file, const std::string& path, std::vector<uint8_t>* all, int* count,
                      int* stray) {
  int64_t size = 0;
  if (const int err = FileSize(file, &size)) return RecordError::Of("read", path, err);
  *count = static_cast<int>(std::min<int64_t>(size / static_cast<int64_t>(kPlayerRecordSize), kMaxPlayers));
  *stray = static_cast<int>(size - static_cast<int64_t>(*count) * static_cast<int64_t>(kPlayerRecordSize));
  all->resize(static_cast<size_t>(*count) * kPlayerRecordSize);
  size_t got = 0;
  if (const int err = ReadAt(file, 0, all->data(), all->size(), &got)) return RecordError::Of("read", path, err);
  if (got != all->size()) return RecordError::Of("read", path, "the file grew shorter while it was read");
  return {};
}

// The places (0-based) of the records `who` names.
std::vector<size_t> MatchingPlaces(const std::vector<PlayerEntry>& entries, const PlayerSelector& who) {
  std::vector<size_t> out;
  if (who.number > 0) {
    if (who.number <= static_cast<int>(entries.size())) out.push_back(static_cast<size_t>(who.number - 1));
    return out;
  }
  for (size_t i = 0; i < entries.size(); ++i)
    if (PlayerNameMatches(entries[i].record.Name, who.name)) out.push_back(i);
  return out;
}

std::vector<PlayerEntry> Matches(const std::vector<PlayerEntry>& entries, const PlayerSelector& who) {
  std::vector<PlayerEntry> out;
  for (const size_t i : MatchingPlaces(entries, who)) out.push_back(entries[i]);
  return out;
}

// The file opened and locked for a change, with its records read.
struct LockedFile {
  std::string path;
  FileHandle file;
  FileLock lock;
  std::vector<uint8_t> all;
  int count = 0;
  int stray = 0;
};

RecordError OpenLocked(LockedFile* f, bool* missing) {
  bool exists = false;
  f->path = DataFilePath(kPlayerFileName, &exists);
  *missing = !exists;
  if (!exists) return {};
  if (const int err = OpenFile(f->path, OpenMode::kReadWrite, &f->file)) {
    if (err == ENOENT) {
      *missing = true;
      return {};
    }
    return RecordError::Of("open", f->path, err);
  }
  if (const int err = LockFile(f->file, LockKind::kExclusive, &f->lock)) return RecordError::Of("lock", f->path, err);
  return ReadWhole(f->file, f->path, &f->all, &f->count, &f->stray);
}

}  // namespace

PlayerDamage DamageOf(const PlayerRecord& record, int place) {
  PlayerDamage d;
  d.cash = AmountIsDamaged(record.Cash);
  d.number = record.RecordNo != place;
  d.date = !IsDate(record.LastPlayed);
  d.name = record.Name.empty() ||
           std::any_of(record.Name.begin(), record.Name.end(), [](char c) { return static_cast<uint8_t>(c) < 32 || c == 127; });
  return d;
}

PlayerBook ReadPlayerBook() {
  PlayerBook book;
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  if (!exists) return book;
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kRead, &file)) {
    if (err != ENOENT) book.error = RecordError::Of("open", path, err);
    return book;
  }
  FileLock lock;
  if (const int err = LockFile(file, LockKind::kShared, &lock)) {
    book.error = RecordError::Of("lock", path, err);
    return book;
  }
  std::vector<uint8_t> all;
  int count = 0;
  if ((book.error = ReadWhole(file, path, &all, &count, &book.stray_bytes))) return book;
  lock.Release();
  book.entries = Decode(all, count);
  return book;
}

bool ParsePlayerSelector(const std::string& text, PlayerSelector* out) {
  *out = PlayerSelector{};
  if (!text.starts_with("#")) {
    out->name = Utf8ToCp437(text);
    return !out->name.empty();
  }
  const std::string digits = text.substr(1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  out->number = std::stoi(digits);
  return out->number >= 1 && out->number <= kMaxPlayers;
}

std::vector<const PlayerEntry*> FindPlayers(const PlayerBook& book, const PlayerSelector& who) {
  std::vector<const PlayerEntry*> out;
  for (const size_t i : MatchingPlaces(book.entries, who)) out.push_back(&book.entries[i]);
  return out;
}

namespace {

// The player file under its exclusive lock, and the records `who` matches: true when exactly one
// does (the change may go on), else the result says why not (an error, none, several).
bool LockOneMatch(const PlayerSelector& who, LockedFile* f, PlayerChangeResult* result) {
  bool missing = false;
  if ((result->error = OpenLocked(f, &missing)) || missing) return false;
  result->matches = Matches(Decode(f->all, f->count), who);
  return result->matches.size() == 1;
}

}  // namespace

PlayerChangeResult ChangeStoredPlayer(const PlayerSelector& who, const PlayerEdit& edit) {
  PlayerChangeResult result;
  LockedFile f;
  if (!LockOneMatch(who, &f, &result)) return result;
  PlayerRecord r = result.matches[0].record;
  const int place = result.matches[0].place;
  if ((result.refused = edit(r)) != "") return result;
  // Its place stays its number: every later store of a node finds it there.
  r.RecordNo = static_cast<int16_t>(place);
  uint8_t buf[kPlayerRecordSize];
  if (!EncodePlayerRecord(r, buf))
    return result.error = RecordError::Of("write", f.path, "the amount is too large to be stored"), result;
  if (const int err = WriteAt(f.file, static_cast<int64_t>(place) * kPlayerRecordSize, buf, sizeof buf))
    return result.error = RecordError::Of("write", f.path, err), result;
  f.lock.Release();
  if (const int err = f.file.Close()) result.error = RecordError::Of("close", f.path, err);
  result.after = PlayerEntry{place, r, DamageOf(r, place)};
  return result;
}

PlayerChangeResult RemoveStoredPlayer(const PlayerSelector& who,
                                      const std::function<std::string(const PlayerRecord&)>& may_remove) {
  PlayerChangeResult result;
  LockedFile f;
  if (!LockOneMatch(who, &f, &result)) return result;
  const int place = result.matches[0].place;
  if ((result.refused = may_remove(result.matches[0].record)) != "") return result;
  const int last = f.count - 1;
  if (place != last) {
    // The last record fills the hole, so no other record moves: a node playing that caller finds
    // its record by name at its next store, as it does after another node's club reset.
    PlayerRecord moved = DecodePlayerRecord(f.all.data() + static_cast<size_t>(last) * kPlayerRecordSize);
    moved.RecordNo = static_cast<int16_t>(place);
    uint8_t buf[kPlayerRecordSize];
    if (!EncodePlayerRecord(moved, buf)) {
      // Damage too large to encode again: its bytes move as they are, with the new number.
      std::copy_n(f.all.data() + static_cast<size_t>(last) * kPlayerRecordSize, kPlayerRecordSize, buf);
      buf[0] = static_cast<uint8_t>(place & 0xFF);
      buf[1] = static_cast<uint8_t>((place >> 8) & 0xFF);
    }
    if (const int err = WriteAt(f.file, static_cast<int64_t>(place) * kPlayerRecordSize, buf, sizeof buf))
      return result.error = RecordError::Of("write", f.path, err), result;
    result.moved_place = last;
  }
  // Stray bytes after the last whole record go with it: they were no record.
  if (const int err = TruncateFile(f.file, static_cast<int64_t>(last) * kPlayerRecordSize))
    return result.error = RecordError::Of("shorten", f.path, err), result;
  f.lock.Release();
  if (const int err = f.file.Close()) result.error = RecordError::Of("close", f.path, err);
  return result;
}

const PlayerEntry* FindPlayingRecord(const PlayerBook& book, const std::string& name, int hint) {
  if (hint >= 0 && hint < static_cast<int>(book.entries.size())) {
    const PlayerEntry& e = book.entries[static_cast<size_t>(hint)];
    if (PlayerNameMatches(e.record.Name, name)) return &e;
  }
  for (const PlayerEntry& e : book.entries)
    if (PlayerNameMatches(e.record.Name, name)) return &e;
  return nullptr;
}
