// `vellora --new-season [--keep-club | --clear-club]`: the player file, the top ten and the jackpot
// start afresh, after a copy of every data file is kept in a dated directory; the settings stay, and
// the Billionaires' Club unless asked. Only with nobody in the door, and nobody enters meanwhile.
#include <string>
#include <vector>

#include "game/bulletins_command.h"
#include "game/outcomes.h"
#include "game/sysop_commands.h"
#include "game/sysop_tool_text.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/log_file.h"
#include "records/bulletins.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/hall_of_fame_table.h"
#include "records/presence.h"

namespace {

// The file's bytes read under a shared lock, as a node reads it.
RecordError ReadWholeFile(const std::string& path, std::string* bytes) {
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kRead, &file)) return RecordError::Of("open", path, err);
  FileLock lock;
  if (const int err = LockFile(file, LockKind::kShared, &lock)) return RecordError::Of("lock", path, err);
  int64_t size = 0;
  if (const int err = FileSize(file, &size)) return RecordError::Of("read", path, err);
  bytes->resize(static_cast<size_t>(size));
  size_t got = 0;
  if (const int err = ReadAt(file, 0, bytes->data(), bytes->size(), &got)) return RecordError::Of("read", path, err);
  bytes->resize(got);
  return {};
}

// A directory of its own for this season's copy: Season-YYYY-MM-DD-HHMMSS, with -2, -3, ... when
// two seasons start within a second.
RecordError MakeBackupDirectory(std::string* dir) {
  const WallClock now = LocalWallClock();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "Season-%04d-%02d-%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  for (int n = 1; n < 100; ++n) {
    *dir = JoinPath(DataDir(), std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : ""));
    const int err = MakeDirectory(*dir);
    if (err == 0) return {};
    if (err != EEXIST) return RecordError::Of("create", *dir, err);
  }
  return RecordError::Of("create", *dir, "too many seasons started this second");
}

RecordError EmptyPlayerFile() {
  bool exists = false;
  const std::string path = DataFilePath(kPlayerFileName, &exists);
  if (!exists) return {};
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kReadWrite, &file)) return RecordError::Of("open", path, err);
  FileLock lock;
  if (const int err = LockFile(file, LockKind::kExclusive, &lock)) return RecordError::Of("lock", path, err);
  if (const int err = TruncateFile(file, 0)) return RecordError::Of("empty", path, err);
  lock.Release();
  if (const int err = file.Close()) return RecordError::Of("close", path, err);
  return {};
}

}  // namespace

int RunNewSeasonCommand(const std::vector<std::string>& args, std::string* out, std::string* err) {
  bool clear_club = false;
  for (const std::string& arg : args) {
    if (arg == "--keep-club") clear_club = false;
    else if (arg == "--clear-club") clear_club = true;
    else {
      *err = arg + ": --new-season takes --keep-club (the default) or --clear-club";
      return 2;
    }
  }
  // Closed to callers until this returns: a node that starts meanwhile waits at its entry.
  PresenceGate gate;
  bool closed = false;
  std::vector<PresenceSlot> playing;
  if (const RecordError e = gate.Close(&closed, &playing)) {
    *err = FailureText(e);
    return 1;
  }
  if (!closed) {
    std::string who;
    for (const PresenceSlot& s : playing) who += (who.empty() ? "" : ", ") + NameUtf8(s.Name) + " on node " + std::to_string(s.Node);
    *err = "not while callers play (" + (who.empty() ? std::string("a node is entering") : who) +
           "): nothing was changed; try again when the door is empty (vellora --who)";
    return 1;
  }

  std::string dir;
  if (const RecordError e = MakeBackupDirectory(&dir)) {
    *err = FailureText(e);
    return 1;
  }
  std::string kept;
  for (const char* name : {kPlayerFileName, kGameStateFileName, kHighScoreFileName, kHallOfFameFileName,
                           kTopTenBulletinName, kBillionsBulletinName}) {
    bool exists = false;
    const std::string path = DataFilePath(name, &exists);
    if (!exists) continue;
    std::string bytes;
    RecordError e = ReadWholeFile(path, &bytes);
    const std::string copy = JoinPath(dir, DisplayName(path));
    if (!e) {
      if (const int werr = CreateFileWithContent(copy, bytes.data(), bytes.size())) e = RecordError::Of("write", copy, werr);
    }
    if (e) {
      *err = FailureText(e) + " (nothing was reset; the copy so far is in " + DisplayName(dir) + ")";
      return 1;
    }
    kept += (kept.empty() ? "" : ", ") + DisplayName(path);
  }

  // A failure from here on may leave the season half begun: the copy says how it was.
  const std::string kept_note = " (the files as they were are in " + DisplayName(dir) + ")";
  GameRecords records;
  bool state_exists = false;
  DataFilePath(kGameStateFileName, &state_exists);
  if (state_exists) {
    const GameStateChangeResult r = ChangeGameState(records, [](GameState& s) {
      s.Jackpot = kJackpotStart;
      return true;
    });
    if (r.error || r.short_size >= 0) {
      *err = (r.error ? FailureText(r.error) : "Stats.Dat is too short: run vellupgrade first") + kept_note;
      return 1;
    }
  }
  // After the jackpot, so that a Stats.Dat the game cannot use either stops the reset before it
  // touches the players.
  if (const RecordError e = EmptyPlayerFile()) {
    *err = FailureText(e) + kept_note;
    return 1;
  }
  if (clear_club) {
    bool exists = false;
    const std::string path = DataFilePath(kHallOfFameFileName, &exists);
    uint8_t table[kHallOfFameTableSize];
    EncodeHallOfFameTable(BuiltInHallOfFame(), table);
    if (const int e = ReplaceFileWithContent(path, table, sizeof table)) {
      *err = FailureText(RecordError::Of("write", path, e)) + kept_note;
      return 1;
    }
  }
  if (const RecordError e = WriteBulletinsNow(records)) {
    *err = FailureText(e) + kept_note;
    return 1;
  }
  *out = "A new season: the players, the top ten and the jackpot start afresh";
  *out += clear_club ? "; the Billionaires' Club is back to its first members" : "; the Billionaires' Club stays";
  *out += "\nThe old files are in " + DisplayName(dir) + (kept.empty() ? " (there were none)" : ": " + kept) + "\n";
  return 0;
}
