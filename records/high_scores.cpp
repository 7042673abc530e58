#include "records/high_scores.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "records/data_files.h"
#include "records/player_file.h"
#include "records/real6.h"
#include "records/str_field.h"

namespace {

constexpr size_t kCashOffset = 33;  // of a player record
constexpr size_t kNameOffset = 2;

RecordError ReadTable(const FileHandle& file, const std::string& path, HighScoreTable& table) {
  uint8_t buf[kHighScoreTableSize];
  size_t got = 0;
  if (const int err = ReadAt(file, 0, buf, sizeof buf, &got)) return RecordError::Of("read", path, err);
  if (got != sizeof buf)
    return RecordError::Of("read", path, "the file holds " + std::to_string(got) + " bytes, less than one table");
  table = DecodeHighScoreTable(buf);
  return {};
}

// The table written whole under a temporary name and renamed into place: a node loading it at any
// moment finds the old table or the new one, even when another node's club reset removes the file
// between the look and the write.
RecordError WriteTable(const HighScoreTable& table) {
  bool exists = false;
  const std::string path = DataFilePath(kHighScoreFileName, &exists);
  uint8_t buf[kHighScoreTableSize];
  if (!EncodeHighScoreTable(table, buf))
    return RecordError::Of("write", path, "an amount is too large to be stored (floating-point overflow)");
  if (const int err = ReplaceFileWithContent(path, buf, sizeof buf)) return RecordError::Of("write", path, err);
  return {};
}

}  // namespace

RecordError LoadHighScores(GameRecords& records) {
  bool exists = false;
  const std::string path = DataFilePath(kHighScoreFileName, &exists);
  if (!exists) records.HighScores = BuiltInHighScores();
  uint8_t defaults[kHighScoreTableSize];
  EncodeHighScoreTable(BuiltInHighScores(), defaults);  // the built-in amounts always fit
  FileHandle file;
  int err = 0;
  switch (OpenOrCreateDataFile(path, exists, defaults, sizeof defaults, &file, &err)) {
    case DataFileOpen::kCreated:
      records.HighScores = BuiltInHighScores();
      return {};
    case DataFileOpen::kCreateFailed:
      return RecordError::Of("create", path, err);
    case DataFileOpen::kOpenFailed:
      return RecordError::Of("open", path, err);
    case DataFileOpen::kOpened:
      break;
  }
  FileLock lock;
  if (const int lock_err = LockFile(file, LockKind::kShared, &lock)) return RecordError::Of("lock", path, lock_err);
  if (RecordError read = ReadTable(file, path, records.HighScores)) return read;
  lock.Release();
  if (const int close_err = file.Close()) return RecordError::Of("close", path, close_err);
  return {};
}

RecordError SaveHighScores(const GameRecords& records) { return WriteTable(records.HighScores); }

RecordError RebuildHighScores(GameRecords& records) {
  HighScoreTable table = BuiltInHighScores();
  // The whole player file in one read under a shared lock; inserting in record order gives the same
  // table as inserting record by record, ties included (a later record goes above an equal amount).
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  int16_t count = 0;
  FileHandle file;
  if (exists && OpenFile(path, OpenMode::kRead, &file) == 0) {
    FileLock lock;
    if (const int err = LockFile(file, LockKind::kShared, &lock)) return RecordError::Of("lock", path, err);
    int64_t size = 0;
    if (const int err = FileSize(file, &size)) return RecordError::Of("read", path, err);
    count = static_cast<int16_t>(std::min<int64_t>(size / static_cast<int64_t>(kPlayerRecordSize), kMaxPlayers));
    std::vector<uint8_t> all(static_cast<size_t>(count) * kPlayerRecordSize);
    size_t got = 0;
    if (const int err = ReadAt(file, 0, all.data(), all.size(), &got)) return RecordError::Of("read", path, err);
    if (got != all.size()) return RecordError::Of("read", path, "the file grew shorter while it was read");
    lock.Release();
    if (const int err = file.Close()) return RecordError::Of("close", path, err);
    for (int16_t i = 0; i < count; ++i) {
      const uint8_t* rec = all.data() + static_cast<size_t>(i) * kPlayerRecordSize;
      const double cash = DecodeReal6(rec + kCashOffset);
      if (AmountIsDamaged(cash)) continue;  // damage, not a score
      if (!(cash >= table.Amounts[kHighScorePlaces - 1])) continue;  // would not enter
      InsertHighScore(table, cash, DecodeStr(rec + kNameOffset, kPlayerNameLength));
    }
  }
  records.PlayerCount = count;
  records.HighScores = table;
  return WriteTable(table);
}
