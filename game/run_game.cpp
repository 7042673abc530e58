#include "game/run_game.h"

#include <optional>
#include <random>
#include <string>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/startup.h"
#include "game/main_menu.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/visit.h"
#include "game/visit_log.h"
#include "game/visit_state.h"
#include "platform/mount_check.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/hall_of_fame.h"
#include "records/high_scores.h"
#include "records/player_file.h"
#include "screens/screens.h"
#include "termutil/colors.h"
#include "termutil/format.h"
#include "termutil/prompts.h"

void ShowLocalInfo(Visit& visit) {
  DoorSetColor(visit.door, 7, 0);
  const int players = visit.records.PlayerCount;
  LocalConsoleWriteLn(visit.door, "Comport                   : " + std::to_string(visit.door.caller.ComPort));
  LocalConsoleWriteLn(visit.door, "Locked Port Rate          : " + std::to_string(visit.door.config.LockedRate));
  LocalConsoleWriteLn(visit.door, "Total Players in DataBase : " + std::to_string(players));
  LocalConsoleWriteLn(visit.door, "Current Date is           : " + TodayString());
  if (const std::string risk = SharedDirectoryWarning(DataDir()); !risk.empty()) LocalConsoleWriteLn(visit.door, risk);
  // The glass is otherwise drawn only at the next wait, after the title has covered these lines.
  DoorPresent(visit.door);
}

void RefuseNoAnsi(Door& door) {
  for (int i = 0; i < 10; ++i) NewLine(door);
  PrintLine(door, CenterText("I'm sorry....  but you MUST have ANSi to Play Vellora !!"));
  PrintLine(door, CenterText("If possible, switch your setting in the BBS to ANSi and re-enter."));
  PrintLine(door, CenterText("Thank You !"));
  NewLine(door);
  NewLine(door);
  Print(door, std::string(33, ' '));
  PlainPause(door);
}

void ShowVersionLine(Door& door) {
  Print(door, std::string(30, ' '));
  ColorCyan(door);
  Print(door, "Version ");
  ColorWhite(door);
  Print(door, ":  ");
  ColorLightCyan(door);
  PrintLine(door, "v1.4");
  Print(door, std::string(31, ' '));
  PausePrompt(door);
}

namespace {

void RunVisit(Visit& visit, VisitTrace& trace) {
  DoorStart(visit.door);
  if (visit.door.config.SeedGiven) visit.random.fixed_seed = visit.door.config.Seed;
  CountStoredPlayers(visit);
  ShowLocalInfo(visit);
  if (!visit.door.caller.AnsiEnabled) {
    RefuseNoAnsi(visit.door);
    EndProgram(0);  // no file is created or written
  }
  EnterPresence(visit, trace);
  FindCaller(visit);
  ReportDamagedCash(visit);
  LoadStoredGameState(visit);
  visit.play.RunningJackpot =
      JackpotIsDamaged(visit.records.State.Jackpot) ? kJackpotStart : visit.records.State.Jackpot;
  ReseedGameRandom(visit.random);
  GameStateChangeResult rolled;
  const DrawNumber draw = [&visit](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(visit.random.engine);
  };
  DailyRoll(visit.records, TodayString(), draw, &rolled);
  ReportStateChange(visit, rolled);
  ReportUnsetBetLimit(visit);
  RefreshCallerForToday(visit);
  LogVisitEntered(visit, trace);
  if (const RecordError e = LoadHighScores(visit.records)) FatalFileError(e);
  ReportHallOfFameProblem(visit, LoadHallOfFame(visit.records));
  SetBellsFlag(visit.records);
  ReseedGameRandom(visit.random);
  DrawTitleBanner(visit.door);
  ShowVersionLine(visit.door);
  CheckAllowance(visit);
  if (visit.play.MayPlay) {
    StartPlay(visit);
    MainMenu(visit);
  }
  EndOfPlay(visit);
  // The last store is made on the way out, as for every other ending.
  EndProgram(0, visit.play.Quit ? EndKind::kQuit : EndKind::kTime);
}

// A run-time error ends the visit: the sysop has the report, and the caller, still on the line,
// gets one line before the goodbye instead of a line that just closes (the shared directory gone,
// a volume stopped, a disk that failed).
void TellCallerTheGameStops(Door& door) {
  try {
    if (CallerIsRemote(door) && !CarrierDetected(door)) return;
    DoorGotoXY(door, 1, 23);
    DoorSetColor(door, 14, 0);
    DoorWriteLn(door, "");
    DoorWriteLn(door, kGameStopsText);
  } catch (const ProgramEnd&) {
    // A signal or a line gone meanwhile: the ending goes on as it was.
  }
}

}  // namespace

void RunGame(Visit& visit) {
  // Every ending of a visit (Q, time, idle, hang-up, F9, a signal, a run-time error) unwinds through
  // here, so the caller's record is stored with the minutes used whichever it was.
  // The presence and the log's closing line follow the last store, so a sysop who sees the node gone
  // finds the record as the visit left it.
  VisitTrace trace;
  try {
    RunVisit(visit, trace);
  } catch (const RunTimeError& error) {
    try {
      StoreCallerAtEnd(visit);
    } catch (...) {
      // The file that failed may fail again: the first report is the one the sysop needs.
    }
    LogVisitLeft(visit, trace, "an error: " + error.report);
    TellCallerTheGameStops(visit.door);
    throw;
  } catch (const ProgramEnd& end) {
    try {
      StoreCallerAtEnd(visit);
    } catch (const RunTimeError& error) {
      LogVisitLeft(visit, trace, "an error: " + error.report);  // reported in place of the ending
      throw;
    } catch (...) {
      LogVisitLeft(visit, trace, EndingText(visit, end.kind));  // a signal cut the store's lock wait
      throw;
    }
    LogVisitLeft(visit, trace, EndingText(visit, end.kind));
    throw;
  } catch (...) {
    StoreCallerAtEnd(visit);  // a store that fails reports itself in place of the ending
    LogVisitLeft(visit, trace, "an error");
    throw;
  }
}
