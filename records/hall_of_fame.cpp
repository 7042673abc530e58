#include "records/hall_of_fame.h"

#include <cerrno>

#include "door/output.h"
#include "platform/files.h"
#include "records/data_files.h"

namespace {

// Problems with Hallfame.Dat are told to the sysop once; the game goes on with the table in memory.
void ReportProblem(const std::string& path, const std::string& what, const std::string& reason) {
  if (gRecords.HallProblemShown) return;
  gRecords.HallProblemShown = true;
  LocalConsoleWriteLn(DisplayName(path) + ": cannot " + what + " (" + reason + "); playing on with the table in memory");
}

void GiveUpOnFile(const std::string& path, const std::string& what, const std::string& reason) {
  gRecords.HallFileUnusable = true;
  ReportProblem(path, what, reason);
}

void ReadTable(const FileHandle& file, const std::string& path) {
  uint8_t buf[kHallOfFameTableSize];
  size_t got = 0;
  if (const int err = ReadAt(file, 0, buf, sizeof buf, &got)) return GiveUpOnFile(path, "read", ErrorText(err));
  if (got != sizeof buf)
    return GiveUpOnFile(path, "read", "only " + std::to_string(got) + " bytes");
  gRecords.HallOfFame = DecodeHallOfFameTable(buf);
}

}  // namespace

void LoadHallOfFame() {
  bool exists = false;
  const std::string path = DataFilePath(kHallOfFameFileName, &exists);
  if (!exists) gRecords.HallOfFame = BuiltInHallOfFame();
  uint8_t defaults[kHallOfFameTableSize];
  EncodeHallOfFameTable(BuiltInHallOfFame(), defaults);
  FileHandle file;
  int err = 0;
  switch (OpenOrCreateDataFile(path, exists, defaults, sizeof defaults, &file, &err)) {
    case DataFileOpen::kCreated:
      gRecords.HallOfFame = BuiltInHallOfFame();
      return;
    case DataFileOpen::kCreateFailed:
      return ReportProblem(path, "create", ErrorText(err));  // the next save may make it
    case DataFileOpen::kOpenFailed:
      return GiveUpOnFile(path, "open", ErrorText(err));  // there but unusable: left alone for the run
    case DataFileOpen::kOpened:
      break;
  }
  FileLock lock;
  if (const int lock_err = LockFile(file, LockKind::kShared, &lock))
    return GiveUpOnFile(path, "lock", ErrorText(lock_err));
  ReadTable(file, path);
}

void SaveHallOfFame() {
  if (gRecords.HallFileUnusable) return;
  bool exists = false;
  const std::string path = DataFilePath(kHallOfFameFileName, &exists);
  uint8_t buf[kHallOfFameTableSize];
  EncodeHallOfFameTable(gRecords.HallOfFame, buf);
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kCreate, &file)) return ReportProblem(path, "open", ErrorText(err));
  FileLock lock;
  if (const int err = LockFile(file, LockKind::kExclusive, &lock)) return ReportProblem(path, "lock", ErrorText(err));
  if (const int err = WriteAt(file, 0, buf, sizeof buf)) return ReportProblem(path, "write", ErrorText(err));
  lock.Release();
  if (const int err = file.Close()) ReportProblem(path, "write", ErrorText(err));
}

void AddHallOfFameMember(const std::string& name, const std::string& date) {
  if (gRecords.HallFileUnusable) {
    ShiftInHallOfFame(gRecords.HallOfFame, name, date);
    return;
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
      ShiftInHallOfFame(gRecords.HallOfFame, name, date);
      return ReportProblem(path, "create", ErrorText(err));
    }
  }
  FileHandle file;
  FileLock lock;
  size_t got = 0;
  int err = OpenFile(path, OpenMode::kReadWrite, &file);
  if (err == 0) err = LockFile(file, LockKind::kExclusive, &lock);
  if (err == 0) err = ReadAt(file, 0, buf, sizeof buf, &got);
  if (err == 0 && got == sizeof buf) gRecords.HallOfFame = DecodeHallOfFameTable(buf);
  ShiftInHallOfFame(gRecords.HallOfFame, name, date);
  if (err != 0) return ReportProblem(path, "open", ErrorText(err));
  if (got != sizeof buf) return GiveUpOnFile(path, "read", "only " + std::to_string(got) + " bytes");
  EncodeHallOfFameTable(gRecords.HallOfFame, buf);
  if ((err = WriteAt(file, 0, buf, sizeof buf)) != 0) return ReportProblem(path, "write", ErrorText(err));
  lock.Release();
  if ((err = file.Close()) != 0) ReportProblem(path, "write", ErrorText(err));
}

void AddHallOfFameMember() { AddHallOfFameMember(gRecords.Player.Name, gRecords.Player.LastPlayed); }
