#include "records/game_state.h"

#include <cerrno>
#include <utility>

#include "platform/files.h"
#include "records/data_files.h"
#include "records/day_order.h"
#include "records/player_record.h"
#include "termutil/format.h"

namespace {

// A result that carries what went wrong.
template <typename Result>
Result Failed(Result result, RecordError error) {
  result.error = std::move(error);
  return result;
}

// Gives up on an existing file: it is left exactly as it is for the rest of the run.
GameStateLoad GiveUpOnFile(const std::string& path, const std::string& what, int err) {
  GameStateLoad load;
  load.unusable = true;
  load.error = RecordError::Of(what, path, err);
  return load;
}

GameStateLoad TooShort(const std::string& path, int64_t size) {
  GameStateLoad load;
  load.error = RecordError::Of("read", path, "the file holds " + std::to_string(size) + " bytes, less than one record");
  load.short_size = size;
  return load;
}

GameStateLoad ReadRecord(const FileHandle& file, const std::string& path) {
  int64_t size = 0;
  if (const int err = FileSize(file, &size)) return GiveUpOnFile(path, "read", err);
  if (size < static_cast<int64_t>(kGameStateSize)) return TooShort(path, size);
  uint8_t buf[kGameStateSize];
  size_t got = 0;
  if (const int err = ReadAt(file, 0, buf, sizeof buf, &got)) return GiveUpOnFile(path, "read", err);
  if (got != sizeof buf) return TooShort(path, static_cast<int64_t>(got));
  GameStateLoad load;
  load.state = DecodeGameState(buf);
  return load;
}

GameStateLoad LoadFile(const std::string& path, bool exists) {
  uint8_t defaults[kGameStateSize];
  EncodeGameState(GameState{}, defaults);
  FileHandle file;
  int err = 0;
  switch (OpenOrCreateDataFile(path, exists, defaults, sizeof defaults, &file, &err)) {
    case DataFileOpen::kCreated: {
      GameStateLoad load;
      load.state = GameState{};
      return load;
    }
    case DataFileOpen::kCreateFailed: {
      GameStateLoad load;  // the next change may make it
      load.error = RecordError::Of("create", path, err);
      return load;
    }
    case DataFileOpen::kOpenFailed:
      return GiveUpOnFile(path, "open", err);  // there but unusable: left alone for the run
    case DataFileOpen::kOpened:
      break;
  }
  FileLock lock;
  if (const int lock_err = LockFile(file, LockKind::kShared, &lock)) return GiveUpOnFile(path, "lock", lock_err);
  return ReadRecord(file, path);
}

}  // namespace

std::string ShortGameStateMessage(const std::string& path, int64_t size) {
  // The old release's 14-byte record (or anything longer) is Vellupgrade's to convert; a file too
  // short even for that is one the tool refuses too, so the sysop is not sent there.
  constexpr int64_t kOldReleaseSize = 14;
  const std::string what = DisplayName(path) + (size < kOldReleaseSize ? " is damaged (" : " is too short (") +
                           std::to_string(size) + " bytes); ";
  return "\xFE ERROR: " + what +
         (size < kOldReleaseSize ? "remove it to start with the defaults!" : "run Vellupgrade first!");
}

GameStateLoad LoadGameState() {
  bool exists = false;
  const std::string path = DataFilePath(kGameStateFileName, &exists);
  GameStateLoad load = LoadFile(path, exists);
  // A file that was not there is the defaults, whatever became of making it.
  if (!exists && !load.state) load.state = GameState{};
  return load;
}

void KeepLoadedGameState(const GameStateLoad& load, GameRecords& records) {
  if (load.state) records.State = *load.state;
  if (load.unusable) records.StateFileUnusable = true;
}

GameStateChangeResult ChangeGameState(GameRecords& records, const GameStateChange& change) {
  GameStateChangeResult result;
  if (records.StateFileUnusable) {
    GameState s = records.State;
    if (JackpotIsDamaged(s.Jackpot)) s.Jackpot = kDefaultJackpot;
    if ((result.changed = change(s))) records.State = s;
    return result;
  }
  bool exists = false;
  const std::string path = DataFilePath(kGameStateFileName, &exists);
  uint8_t buf[kGameStateSize];
  // A file removed between the look and the open is made whole again; a few tries cover nodes that
  // keep losing that race. `change` runs only once the lock is held, so exactly once.
  for (int tries = 0; tries < 50; ++tries) {
    if (!exists) {
      // Made whole with the defaults first, so `change` runs once, under the lock, whoever made it.
      EncodeGameState(GameState{}, buf);
      const int err = CreateFileWithContent(path, buf, sizeof buf);
      if (err != 0 && err != EEXIST) return Failed(result, RecordError::Of("create", path, err));
      exists = true;
    }
    FileHandle file;
    if (const int err = OpenFile(path, OpenMode::kReadWrite, &file)) {
      if (err == ENOENT) {
        exists = false;
        continue;
      }
      return Failed(result, RecordError::Of("open", path, err));
    }
    FileLock lock;
    if (const int err = LockFile(file, LockKind::kExclusive, &lock))
      return Failed(result, RecordError::Of("lock", path, err));
    size_t got = 0;
    if (const int err = ReadAt(file, 0, buf, sizeof buf, &got)) return Failed(result, RecordError::Of("read", path, err));
    if (got != sizeof buf) {
      // Never written over: what is there is the sysop's to look at.
      records.StateFileUnusable = true;
      result.short_size = static_cast<int64_t>(got);
      return Failed(result, RecordError::Of("read", path, "the file holds " + std::to_string(got) + " bytes, less than one record"));
    }
    GameState s = DecodeGameState(buf);
    if (JackpotIsDamaged(s.Jackpot)) {
      result.jackpot_damaged = true;
      s.Jackpot = kDefaultJackpot;
    }
    // `change` may take Vellora.Dat's lock inside this one (a jackpot's cash): Stats.Dat's lock is
    // always the outer of the two.
    if (!(result.changed = change(s))) {
      records.State = s;
      return result;
    }
    if (!EncodeGameState(s, buf)) return Failed(result, RecordError::Of("write", path, "the jackpot is too large to be stored"));
    if (const int err = WriteAt(file, 0, buf, sizeof buf)) return Failed(result, RecordError::Of("write", path, err));
    lock.Release();
    if (const int err = file.Close()) return Failed(result, RecordError::Of("write", path, err));
    records.State = s;
    return result;
  }
  result.error = RecordError::Of("open", path, ENOENT);
  return result;
}

bool JackpotIsDamaged(double jackpot) { return AmountIsDamaged(jackpot) || jackpot < kDefaultJackpot; }

bool DailyRoll(GameRecords& records, const std::string& today, const DrawNumber& draw, GameStateChangeResult* out) {
  const GameStateChangeResult result = ChangeGameState(records, [&](GameState& s) {
    if (!DayIsLater(today, s.LastDay)) return false;  // rolled already, maybe by a machine a day ahead
    s.LastDay = today;
    if (s.RandomMaxBet) s.BetLimit = draw(1, 1000) * 1000;
    return true;
  });
  if (out) *out = result;
  return result.changed;
}

bool DailyRoll(GameRecords& records, const std::string& today, std::mt19937& rng) {
  return DailyRoll(records, today, [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); });
}

bool DailyRoll(GameRecords& records, std::mt19937& rng) { return DailyRoll(records, TodayString(), rng); }

void SetBellsFlag(GameRecords& records) { records.BellsFlag = records.State.BellsOn == 1; }
