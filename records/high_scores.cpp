#include "records/high_scores.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "door/ending.h"
#include "platform/files.h"
#include "records/data_files.h"
#include "records/player_file.h"
#include "records/real6.h"
#include "records/str_field.h"

namespace {

constexpr size_t kCashOffset = 33;  // of a player record
constexpr size_t kNameOffset = 2;

void Encode(const std::string& path, uint8_t* buf) {
  if (!EncodeHighScoreTable(gRecords.HighScores, buf))
    FatalFileError("write", path, "an amount is too large to be stored (floating-point overflow)");
}

void CloseOrFail(FileHandle& file, const std::string& path) {
  if (const int err = file.Close()) FatalFileError("close", path, err);
}

void ReadTable(const FileHandle& file, const std::string& path) {
  uint8_t buf[kHighScoreTableSize];
  size_t got = 0;
  if (const int err = ReadAt(file, 0, buf, sizeof buf, &got)) FatalFileError("read", path, err);
  if (got != sizeof buf)
    FatalFileError("read", path, "the file holds " + std::to_string(got) + " bytes, less than one table");
  gRecords.HighScores = DecodeHighScoreTable(buf);
}

// The table written whole; `exact` also cuts the file to the table, as a file made afresh would be.
void WriteTable(bool exact) {
  bool exists = false;
  const std::string path = DataFilePath(kHighScoreFileName, &exists);
  uint8_t buf[kHighScoreTableSize];
  Encode(path, buf);
  if (!exists) {
    // Made whole in one step: a node loading the table at this moment never finds it empty.
    const int err = CreateFileWithContent(path, buf, sizeof buf);
    if (err == 0) return;
    if (err != EEXIST) FatalFileError("create", path, err);
  }
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kCreate, &file)) FatalFileError(exists ? "open" : "create", path, err);
  FileLock lock;
  if (const int err = LockFile(file, LockKind::kExclusive, &lock)) FatalFileError("lock", path, err);
  if (const int err = WriteAt(file, 0, buf, sizeof buf)) FatalFileError("write", path, err);
  if (exact) {
    if (const int err = TruncateFile(file, kHighScoreTableSize)) FatalFileError("write", path, err);
  }
  lock.Release();
  CloseOrFail(file, path);
}

}  // namespace

void LoadHighScores() {
  bool exists = false;
  const std::string path = DataFilePath(kHighScoreFileName, &exists);
  if (!exists) gRecords.HighScores = BuiltInHighScores();
  uint8_t defaults[kHighScoreTableSize];
  EncodeHighScoreTable(BuiltInHighScores(), defaults);  // the built-in amounts always fit
  FileHandle file;
  int err = 0;
  switch (OpenOrCreateDataFile(path, exists, defaults, sizeof defaults, &file, &err)) {
    case DataFileOpen::kCreated:
      gRecords.HighScores = BuiltInHighScores();
      return;
    case DataFileOpen::kCreateFailed:
      FatalFileError("create", path, err);
    case DataFileOpen::kOpenFailed:
      FatalFileError("open", path, err);
    case DataFileOpen::kOpened:
      break;
  }
  FileLock lock;
  if (const int lock_err = LockFile(file, LockKind::kShared, &lock)) FatalFileError("lock", path, lock_err);
  ReadTable(file, path);
  lock.Release();
  CloseOrFail(file, path);
}

void SaveHighScores() { WriteTable(false); }

void RebuildHighScores() {
  HighScoreTable table = BuiltInHighScores();
  // The whole player file in one read under a shared lock; inserting in record order gives the same
  // table as inserting record by record, ties included (a later record goes above an equal amount).
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  int16_t count = 0;
  FileHandle file;
  if (exists && OpenFile(path, OpenMode::kRead, &file) == 0) {
    FileLock lock;
    if (const int err = LockFile(file, LockKind::kShared, &lock)) FatalFileError("lock", path, err);
    int64_t size = 0;
    if (const int err = FileSize(file, &size)) FatalFileError("read", path, err);
    count = static_cast<int16_t>(std::min<int64_t>(size / static_cast<int64_t>(kPlayerRecordSize), kMaxPlayers));
    std::vector<uint8_t> all(static_cast<size_t>(count) * kPlayerRecordSize);
    size_t got = 0;
    if (const int err = ReadAt(file, 0, all.data(), all.size(), &got)) FatalFileError("read", path, err);
    if (got != all.size()) FatalFileError("read", path, "the file grew shorter while it was read");
    lock.Release();
    CloseOrFail(file, path);
    for (int16_t i = 0; i < count; ++i) {
      const uint8_t* rec = all.data() + static_cast<size_t>(i) * kPlayerRecordSize;
      const double cash = DecodeReal6(rec + kCashOffset);
      if (AmountIsDamaged(cash)) continue;  // damage, not a score
      if (!(cash >= table.Amounts[kHighScorePlaces - 1])) continue;  // would not enter
      InsertHighScore(table, cash, DecodeStr(rec + kNameOffset, kPlayerNameLength));
    }
  }
  gRecords.PlayerCount = count;
  gRecords.HighScores = table;
  WriteTable(true);
}
