#include "records/hall_of_fame.h"

#include <cerrno>

#include "platform/files.h"
#include "records/data_files.h"

namespace {

// Gives up on an existing file: it is left exactly as it is for the rest of the run.
RecordError GiveUpOnFile(GameRecords& records, RecordError error) {
  records.HallFileUnusable = true;
  return error;
}

RecordError ReadTable(GameRecords& records, const FileHandle& file, const std::string& path) {
  uint8_t buf[kHallOfFameTableSize];
  size_t got = 0;
  if (const int err = ReadAt(file, 0, buf, sizeof buf, &got)) return GiveUpOnFile(records, RecordError::Of("read", path, err));
  if (got != sizeof buf)
    return GiveUpOnFile(records, RecordError::Of("read", path, "only " + std::to_string(got) + " bytes"));
  records.HallOfFame = DecodeHallOfFameTable(buf);
  return {};
}

}  // namespace

RecordError LoadHallOfFame(GameRecords& records) {
  bool exists = false;
  const std::string path = DataFilePath(kHallOfFameFileName, &exists);
  if (!exists) records.HallOfFame = BuiltInHallOfFame();
  uint8_t defaults[kHallOfFameTableSize];
  EncodeHallOfFameTable(BuiltInHallOfFame(), defaults);
  FileHandle file;
  int err = 0;
  switch (OpenOrCreateDataFile(path, exists, defaults, sizeof defaults, &file, &err)) {
    case DataFileOpen::kCreated:
      records.HallOfFame = BuiltInHallOfFame();
      return {};
    case DataFileOpen::kCreateFailed:
      return RecordError::Of("create", path, err);  // the next save may make it
    case DataFileOpen::kOpenFailed:
      return GiveUpOnFile(records, RecordError::Of("open", path, err));  // there but unusable: left alone for the run
    case DataFileOpen::kOpened:
      break;
  }
  FileLock lock;
  if (const int lock_err = LockFile(file, LockKind::kShared, &lock))
    return GiveUpOnFile(records, RecordError::Of("lock", path, lock_err));
  return ReadTable(records, file, path);
}

RecordError AddHallOfFameMember(GameRecords& records, const std::string& name, const std::string& date) {
  if (records.HallFileUnusable) {
    ShiftInHallOfFame(records.HallOfFame, name, date);
    return {};
  }
  // Shifted in on the table the file holds now, under one lock, so a member another node added
  // since this node read the table is kept.
  bool exists = false;
  const std::string path = DataFilePath(kHallOfFameFileName, &exists);
  uint8_t buf[kHallOfFameTableSize];
  if (!exists) {
    EncodeHallOfFameTable(BuiltInHallOfFame(), buf);
    const int err = CreateFileWithContent(path, buf, sizeof buf);
    if (err != 0 && err != EEXIST) {
      ShiftInHallOfFame(records.HallOfFame, name, date);
      return RecordError::Of("create", path, err);
    }
  }
  FileHandle file;
  FileLock lock;
  size_t got = 0;
  int err = OpenFile(path, OpenMode::kReadWrite, &file);
  if (err == 0) err = LockFile(file, LockKind::kExclusive, &lock);
  if (err == 0) err = ReadAt(file, 0, buf, sizeof buf, &got);
  if (err == 0 && got == sizeof buf) records.HallOfFame = DecodeHallOfFameTable(buf);
  ShiftInHallOfFame(records.HallOfFame, name, date);
  if (err != 0) return RecordError::Of("open", path, err);
  if (got != sizeof buf) return GiveUpOnFile(records, RecordError::Of("read", path, "only " + std::to_string(got) + " bytes"));
  EncodeHallOfFameTable(records.HallOfFame, buf);
  if ((err = WriteAt(file, 0, buf, sizeof buf)) != 0) return RecordError::Of("write", path, err);
  lock.Release();
  if ((err = file.Close()) != 0) return RecordError::Of("write", path, err);
  return {};
}

RecordError AddHallOfFameMember(GameRecords& records) {
  return AddHallOfFameMember(records, records.Player.Name, records.Player.LastPlayed);
}
