#include "game/record_store.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "door/caller_data.h"
#include "door/clock.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "game/play_state.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/player_file.h"
#include "termutil/format.h"

namespace {

// A lock wait cut short by SIGTERM, SIGHUP or SIGINT is the door's ending, not a broken file.
void EndIfSignalled(const RecordError& error) {
  if (error.err == EINTR && PendingSignal() != 0) EndProgram(0);
}

// A failure the game plays on from: one line per file and run on the sysop's screen.
void ReportPlayingOn(const RecordError& error, bool* shown, const char* kept) {
  if (!error) return;
  EndIfSignalled(error);
  if (*shown) return;
  *shown = true;
  LocalConsoleWriteLn(DisplayName(error.path) + ": cannot " + error.operation + " (" + error.reason + "); playing on with the " +
                      kept + " in memory");
}

}  // namespace

GameRecords gRecords;
SysopNotices gSysopNotices;

void FatalFileError(const RecordError& error) {
  EndIfSignalled(error);
  FailRunTime("Run-time error: cannot " + error.operation + " " + DisplayName(error.path) + ": " + error.reason);
}

namespace {

// The data file's name as the sysop knows it, for the lines on the sysop's screen.
std::string ShownName(const char* name) { return DisplayName(DataFilePath(name)); }
std::string PlayerFileName() { return ShownName(kPlayerFileName); }

[[noreturn]] void RefuseFullFile() {
  DoorWriteLn("");
  DoorWriteLn("Sorry, the player file is full (32,767 players): no new players can join.");
  DoorWriteLn("Please tell the sysop.");
  LocalConsoleWriteLn(PlayerFileName() + " is full (32,767 records): a new caller was turned away");
  EndProgram(0);
}

}  // namespace

void CountStoredPlayers() {
  const PlayerCountResult counted = CountPlayers();
  if (counted.error) FatalFileError(counted.error);
  gRecords.PlayerCount = counted.count;
}

void FindCaller() {
  const PlayerFindResult found = FindOrCreatePlayer(gCaller.CallerName);
  KeepFoundPlayer(found, gRecords);
  gSysopNotices.DamagedCashRecord = found.damaged_cash_record;
  if (found.stray_bytes != 0 && !gSysopNotices.PlayerFileWarningShown) {
    gSysopNotices.PlayerFileWarningShown = true;
    LocalConsoleWriteLn(PlayerFileName() + ": the last " + std::to_string(found.stray_bytes) +
                        " bytes are not a whole record and are ignored");
  }
  if (found.renumbered_record != 0)
    LocalConsoleWriteLn(PlayerFileName() + ": record " + std::to_string(found.renumbered_record) + " gave its number as " +
                        std::to_string(found.claimed_number) + "; it is kept at its own place");
  if (found.error) FatalFileError(found.error);
  if (found.outcome == FindResult::kFull) RefuseFullFile();
}

void RefreshCallerForToday() {
  if (const RecordError e = PlayerDailyRefresh(gRecords, TodayString()).error) FatalFileError(e);
}

void RestartPlayersWithCaller() {
  const PlayerFindResult restarted = RestartPlayerFile(gCaller.CallerName);
  KeepFoundPlayer(restarted, gRecords);
  if (restarted.error) FatalFileError(restarted.error);
}

void StoreCaller() {
  const int16_t was = gRecords.Player.RecordNo;
  int due = 0;
  int given = 0;
  if (gPlay.PlayStarted) {
    due = MinutesOn() + 1;  // the minute in progress has begun
    given = gCaller.TimeAllowed - gPlay.TimeAllowedGiven;  // F6 and F7 since the last store
  }
  int taken = 0;
  const PlayerStoreResult stored = ChangePlayer(gRecords, [&](PlayerRecord& r) {
    r.MinutesLeft = static_cast<int16_t>(std::clamp(r.MinutesLeft + given, -32768, 32767));
    while (gPlay.MinutesCharged + taken < due && r.MinutesLeft >= 1) {
      --r.MinutesLeft;
      ++taken;
    }
  });
  if (stored.error) FatalFileError(stored.error);
  if (gPlay.PlayStarted && !stored.full) {
    gPlay.MinutesCharged += taken;
    // The minutes taken and those the record has left: when none was left for a minute begun, the
    // limit is reached now.
    gCaller.TimeAllowed = static_cast<int16_t>(gRecords.Player.MinutesLeft + gPlay.MinutesCharged);
    gPlay.TimeAllowedGiven = gCaller.TimeAllowed;
  }
  const std::string file = PlayerFileName();
  if (stored.full) {
    LocalConsoleWriteLn(file + " is full (32,767 records): the caller's record could not be stored");
  } else if (stored.moved) {
    LocalConsoleWriteLn(file + ": record " + std::to_string(was + 1) +
                        " is another caller's now (the file was started over); the caller is stored at record " +
                        std::to_string(gRecords.Player.RecordNo + 1));
  }
}

void StoreSpinResult() { StoreCaller(); }

namespace {

// At each look of the door's waits: a store only when a minute has begun or the sysop changed the
// time since the last one.
void WatchMinutes() {
  if (!gPlay.PlayStarted) return;
  if (MinutesOn() + 1 > gPlay.MinutesCharged || gCaller.TimeAllowed != gPlay.TimeAllowedGiven) StoreCaller();
}

}  // namespace

void StartChargingMinutes() {
  gPlay.PlayStarted = true;
  gPlay.MinutesCharged = 0;
  gPlay.TimeAllowedGiven = gCaller.TimeAllowed;  // the board's limit is not the sysop's change
  StoreCaller();
  SetMinuteWatcher(WatchMinutes);
}

void StoreCallerAtEnd() {
  SetMinuteWatcher(nullptr);
  if (!gRecords.PlayerStored) return;
  gRecords.Player.LastPlayed = TodayString();
  StoreCaller();
}

void ReportStateChange(const GameStateChangeResult& result) {
  const std::string file = ShownName(kGameStateFileName);
  if (result.jackpot_damaged && !gSysopNotices.JackpotDamageShown) {
    gSysopNotices.JackpotDamageShown = true;
    LocalConsoleWriteLn(file + ": its jackpot is no amount play can leave; 50,000 is used instead");
  }
  ReportPlayingOn(result.error, &gSysopNotices.StateProblemShown, "settings");
}

void LoadStoredGameState() {
  const GameStateLoad load = LoadGameState();
  KeepLoadedGameState(load, gRecords);
  if (load.short_size >= 0) DoorStartupError(ShortGameStateMessage(load.error.path, load.short_size));
  GameStateChangeResult result;
  result.error = load.error;
  ReportStateChange(result);
}

bool StoreStateChange(const GameStateChange& change) {
  const GameStateChangeResult result = ChangeGameState(gRecords, change);
  ReportStateChange(result);
  return result.changed;
}

void ReportHallOfFameProblem(const RecordError& error) {
  ReportPlayingOn(error, &gSysopNotices.HallProblemShown, "table");
}

void ReportDamagedCash() {
  if (gSysopNotices.DamagedCashRecord == 0) return;
  LocalConsoleWriteLn(PlayerFileName() + ": record " +
                      std::to_string(gSysopNotices.DamagedCashRecord) +
                      " holds a cash amount no play can produce; it is not used (1,000 instead)");
  gSysopNotices.DamagedCashRecord = 0;
  DoorPresent();  // before the title covers it
}

int32_t BetLimitInForce() {
  const int32_t limit = gRecords.State.BetLimit;
  if (limit > 0) return limit;
  if (!gSysopNotices.BetLimitDamageShown) {
    gSysopNotices.BetLimitDamageShown = true;
    LocalConsoleWriteLn(ShownName(kGameStateFileName) + ": a bet limit of $" + MoneyText(limit) + " takes no bet; $" +
                        MoneyText(kBetLimitWhenUnset) + " is used until one is set");
  }
  return kBetLimitWhenUnset;
}

void ReportDamagedBetLimit() {
  if (gRecords.State.BetLimit > 0) return;
  BetLimitInForce();
  DoorPresent();  // before the title covers it
}
