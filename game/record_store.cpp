#include "game/record_store.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "door/caller_data.h"
#include "door/clock.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "game/play_state.h"
#include "game/visit_state.h"
#include "records/data_files.h"
#include "records/day_order.h"
#include "records/game_records.h"
#include "records/player_file.h"
#include "termutil/format.h"

namespace {

// A lock wait cut short by SIGTERM, SIGHUP or SIGINT is the door's ending, not a broken file.
void EndIfSignalled(const RecordError& error) {
  if (error.err == EINTR && PendingSignal() != 0) EndProgram(0);
}

// A failure the game plays on from: one line per file and run on the sysop's screen.
void ReportPlayingOn(Door& door, const RecordError& error, bool* shown, const char* kept) {
  if (!error) return;
  EndIfSignalled(error);
  if (*shown) return;
  *shown = true;
  LocalConsoleWriteLn(door, DisplayName(error.path) + ": cannot " + error.operation + " (" + error.reason +
                                      "); playing on with the " + kept + " in memory");
}

}  // namespace

void FatalFileError(const RecordError& error) {
  EndIfSignalled(error);
  FailRunTime("Run-time error: cannot " + error.operation + " " + DisplayName(error.path) + ": " + error.reason);
}

namespace {

// The data file's name as the sysop knows it, for the lines on the sysop's screen.
std::string ShownName(const char* name) { return DisplayName(DataFilePath(name)); }
std::string PlayerFileName() { return ShownName(kPlayerFileName); }

[[noreturn]] void RefuseFullFile(Door& door) {
  DoorWriteLn(door, "");
  DoorWriteLn(door, "Sorry, the player file is full (32,767 players): no new players can join.");
  DoorWriteLn(door, "Please tell the sysop.");
  LocalConsoleWriteLn(door, PlayerFileName() + " is full (32,767 records): a new caller was turned away");
  EndProgram(0);
}

}  // namespace

void CountStoredPlayers(Visit& visit) {
  const PlayerCountResult counted = CountPlayers();
  if (counted.error) FatalFileError(counted.error);
  visit.records.PlayerCount = counted.count;
}

void FindCaller(Visit& visit) {
  const PlayerFindResult found = FindOrCreatePlayer(visit.door.caller.CallerName);
  KeepFoundPlayer(found, visit.records);
  visit.notices.DamagedCashRecord = found.damaged_cash_record;
  if (found.stray_bytes != 0 && !visit.notices.PlayerFileWarningShown) {
    visit.notices.PlayerFileWarningShown = true;
    LocalConsoleWriteLn(visit.door, PlayerFileName() + ": the last " + std::to_string(found.stray_bytes) +
                                        " bytes are not a whole record and are ignored");
  }
  if (found.renumbered_record != 0)
    LocalConsoleWriteLn(visit.door, PlayerFileName() + ": record " + std::to_string(found.renumbered_record) +
                                        " gave its number as " + std::to_string(found.claimed_number) +
                                        "; it is kept at its own place");
  if (found.error) FatalFileError(found.error);
  if (found.outcome == FindResult::kFull) RefuseFullFile(visit.door);
}

std::string PlayDay(const Visit& visit) { return LaterDay(TodayString(), visit.records.State.LastDay); }

void RefreshCallerForToday(Visit& visit) {
  if (const RecordError e = PlayerDailyRefresh(visit.records, PlayDay(visit)).error) FatalFileError(e);
}

void RestartPlayersWithCaller(Visit& visit) {
  const PlayerFindResult restarted = RestartPlayerFile(visit.door.caller.CallerName);
  KeepFoundPlayer(restarted, visit.records);
  if (restarted.error) FatalFileError(restarted.error);
}

void StoreCaller(Visit& visit) {
  const int16_t was = visit.records.Player.RecordNo;
  int due = 0;
  int given = 0;
  if (visit.play.PlayStarted) {
    due = MinutesOn(visit.door);                                          // whole minutes completed
    given = visit.door.caller.TimeAllowed - visit.play.TimeAllowedGiven;  // F6 and F7 since the last store
  }
  int taken = 0;
  const PlayerStoreResult stored = ChangePlayer(visit.records, [&](PlayerRecord& r) {
    r.MinutesLeft = static_cast<int16_t>(std::clamp(r.MinutesLeft + given, -32768, 32767));
    while (visit.play.MinutesCharged + taken < due && r.MinutesLeft >= 1) {
      --r.MinutesLeft;
      ++taken;
    }
  });
  if (stored.error) FatalFileError(stored.error);
  if (visit.play.PlayStarted && !stored.full) {
    visit.play.MinutesCharged += taken;
    // The minutes taken and those the record has left: when none was left for a minute completed
    // (another node of the caller used them), the limit is reached now.
    visit.door.caller.TimeAllowed = static_cast<int16_t>(visit.records.Player.MinutesLeft + visit.play.MinutesCharged);
    visit.play.TimeAllowedGiven = visit.door.caller.TimeAllowed;
  }
  const std::string file = PlayerFileName();
  if (stored.full) {
    LocalConsoleWriteLn(visit.door, file + " is full (32,767 records): the caller's record could not be stored");
  } else if (stored.moved) {
    LocalConsoleWriteLn(visit.door,
                        file + ": record " + std::to_string(was + 1) +
                            " is another caller's now (the file was started over); the caller is stored at record " +
                            std::to_string(visit.records.Player.RecordNo + 1));
  }
}

void StoreSpinResult(Visit& visit) { StoreCaller(visit); }

namespace {

// At each look of the door's waits: a store only when a minute has been completed or the sysop
// changed the time since the last one.
void WatchMinutes(Visit& visit) {
  if (!visit.play.PlayStarted) return;
  if (MinutesOn(visit.door) > visit.play.MinutesCharged ||
      visit.door.caller.TimeAllowed != visit.play.TimeAllowedGiven)
    StoreCaller(visit);
}

}  // namespace

void StartChargingMinutes(Visit& visit) {
  visit.play.PlayStarted = true;
  visit.play.MinutesCharged = 0;
  visit.play.TimeAllowedGiven = visit.door.caller.TimeAllowed;  // the board's limit is not the sysop's change
  StoreCaller(visit);
  SetMinuteWatcher(visit.door, [&visit] { WatchMinutes(visit); });
}

void StoreCallerAtEnd(Visit& visit) {
  SetMinuteWatcher(visit.door, nullptr);
  if (!visit.records.PlayerStored) return;
  visit.records.Player.LastPlayed = PlayDay(visit);
  StoreCaller(visit);
}

void ReportStateChange(Visit& visit, const GameStateChangeResult& result) {
  const std::string file = ShownName(kGameStateFileName);
  if (result.jackpot_damaged && !visit.notices.JackpotDamageShown) {
    visit.notices.JackpotDamageShown = true;
    LocalConsoleWriteLn(visit.door, file + ": its jackpot is no amount play can leave; 50,000 is used instead");
  }
  ReportPlayingOn(visit.door, result.error, &visit.notices.StateProblemShown, "settings");
}

void LoadStoredGameState(Visit& visit) {
  const GameStateLoad load = LoadGameState();
  KeepLoadedGameState(load, visit.records);
  if (load.short_size >= 0) DoorStartupError(visit.door, ShortGameStateMessage(load.error.path, load.short_size));
  GameStateChangeResult result;
  result.error = load.error;
  ReportStateChange(visit, result);
}

bool StoreStateChange(Visit& visit, const GameStateChange& change) {
  const GameStateChangeResult result = ChangeGameState(visit.records, change);
  ReportStateChange(visit, result);
  return result.changed;
}

void ReportHallOfFameProblem(Visit& visit, const RecordError& error) {
  ReportPlayingOn(visit.door, error, &visit.notices.HallProblemShown, "table");
}

void ReportDamagedCash(Visit& visit) {
  if (visit.notices.DamagedCashRecord == 0) return;
  LocalConsoleWriteLn(visit.door, PlayerFileName() + ": record " + std::to_string(visit.notices.DamagedCashRecord) +
                                      " holds a cash amount no play can produce; it is not used (1,000 instead)");
  visit.notices.DamagedCashRecord = 0;
  DoorPresent(visit.door);  // before the title covers it
}

int32_t BetLimitInForce(const Visit& visit) { return std::max<int32_t>(0, visit.records.State.BetLimit); }

void ReportUnsetBetLimit(Visit& visit) {
  const int32_t limit = visit.records.State.BetLimit;
  if (limit > 0 || visit.notices.BetLimitUnsetShown) return;
  visit.notices.BetLimitUnsetShown = true;
  LocalConsoleWriteLn(visit.door, ShownName(kGameStateFileName) + ": no bet limit is set ($" + MoneyText(limit) +
                                      "): every bet is refused until one is set (vellora --settings betlimit=N)");
  DoorPresent(visit.door);  // before the title covers it
}
