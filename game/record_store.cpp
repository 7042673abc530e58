#include "game/record_store.h"

#include <cerrno>
#include <string>

#include "door/caller_data.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "game/play_state.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/player_file.h"
#include "termutil/format.h"

void FatalFileError(const RecordError& error) {
  if (error.err == EINTR && PendingSignal() != 0) EndProgram(0);
  FailRunTime("Run-time error: cannot " + error.operation + " " + DisplayName(error.path) + ": " + error.reason);
}

namespace {

std::string PlayerFileName() { return DisplayName(FindDataFile(gRecords.DataDir, kPlayerFileName)); }

[[noreturn]] void RefuseFullFile() {
  DoorWriteLn("");
  DoorWriteLn("Sorry, the player file is full (32,767 players): no new players can join.");
  DoorWriteLn("Please tell the sysop.");
  LocalConsoleWriteLn(PlayerFileName() + " is full (32,767 records): a new caller was turned away");
  EndProgram(0);
}

}  // namespace

void CountStoredPlayers() {
  if (const RecordError e = CountPlayers().error) FatalFileError(e);
}

void FindCaller() {
  const PlayerFindResult found = FindOrCreatePlayer(gCaller.CallerName);
  if (found.stray_bytes != 0 && !gRecords.PlayerFileWarningShown) {
    gRecords.PlayerFileWarningShown = true;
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
  if (const RecordError e = PlayerDailyRefresh(TodayString()).error) FatalFileError(e);
}

void RestartPlayersWithCaller() {
  if (const RecordError e = RestartPlayerFile(gCaller.CallerName)) FatalFileError(e);
}

void StoreCaller() {
  const int16_t was = gRecords.Player.RecordNo;
  const PlayerStoreResult stored = StorePlayer();
  if (stored.error) FatalFileError(stored.error);
  const std::string file = DisplayName(FindDataFile(gRecords.DataDir, kPlayerFileName));
  if (stored.full) {
    LocalConsoleWriteLn(file + " is full (32,767 records): the caller's record could not be stored");
  } else if (stored.moved) {
    LocalConsoleWriteLn(file + ": record " + std::to_string(was + 1) +
                        " is another caller's now (the file was started over); the caller is stored at record " +
                        std::to_string(gRecords.Player.RecordNo + 1));
  }
}

void StoreSpinResult() {
  if (gPlay.PlayStarted) gRecords.Player.MinutesLeft = DoorMinutesLeft();
  StoreCaller();
}

void ReportStateChange(const GameStateChangeResult& result) {
  const std::string file = DisplayName(FindDataFile(gRecords.DataDir, kGameStateFileName));
  if (result.jackpot_damaged)
    LocalConsoleWriteLn(file + ": the stored jackpot is no amount play can reach; the start jackpot is used");
  if (!result.error) return;
  if (result.error.err == EINTR && PendingSignal() != 0) EndProgram(0);
  if (gRecords.StateProblemShown) return;
  gRecords.StateProblemShown = true;
  LocalConsoleWriteLn(DisplayName(result.error.path) + ": cannot " + result.error.operation + " (" + result.error.reason +
                      "); playing on with the settings in memory");
}

void LoadStoredGameState() {
  const GameStateLoad load = LoadGameState();
  if (load.short_size >= 0) DoorStartupError(ShortGameStateMessage(load.error.path, load.short_size));
  GameStateChangeResult result;
  result.error = load.error;
  ReportStateChange(result);
}

bool StoreStateChange(const GameStateChange& change) {
  const GameStateChangeResult result = ChangeGameState(change);
  ReportStateChange(result);
  return result.changed;
}

void ReportHallOfFameProblem(const RecordError& error) {
  if (!error) return;
  if (error.err == EINTR && PendingSignal() != 0) EndProgram(0);
  if (gRecords.HallProblemShown) return;
  gRecords.HallProblemShown = true;
  LocalConsoleWriteLn(DisplayName(error.path) + ": cannot " + error.operation + " (" + error.reason +
                      "); playing on with the table in memory");
}

void ReportDamagedCash() {
  if (gRecords.DamagedCashRecord == 0) return;
  LocalConsoleWriteLn(DisplayName(FindDataFile(gRecords.DataDir, kPlayerFileName)) + ": record " +
                      std::to_string(gRecords.DamagedCashRecord) +
                      " holds a cash amount no play can produce; it is not used (1,000 instead)");
  gRecords.DamagedCashRecord = 0;
  DoorPresent();  // before the title covers it
}
