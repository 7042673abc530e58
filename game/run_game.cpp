#include "game/run_game.h"

#include <optional>
#include <random>
#include <string>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "game/main_menu.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/visit.h"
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

void ShowLocalInfo() {
  DoorSetColor(7, 0);
  const int players = gRecords.PlayerCount;
  LocalConsoleWriteLn("Comport                   : " + std::to_string(gCaller.ComPort));
  LocalConsoleWriteLn("Locked Port Rate          : " + std::to_string(gConfig.LockedRate));
  LocalConsoleWriteLn("Total Players in DataBase : " + std::to_string(players));
  LocalConsoleWriteLn("Current Date is           : " + TodayString());
  if (const std::string risk = SharedDirectoryWarning(DataDir()); !risk.empty()) LocalConsoleWriteLn(risk);
  // The glass is otherwise drawn only at the next wait, after the title has covered these lines.
  DoorPresent();
}

void RefuseNoAnsi() {
  for (int i = 0; i < 10; ++i) NewLine();
  PrintLine(CenterText("I'm sorry....  but you MUST have ANSi to Play Vellora !!"));
  PrintLine(CenterText("If possible, switch your setting in the BBS to ANSi and re-enter."));
  PrintLine(CenterText("Thank You !"));
  NewLine();
  NewLine();
  Print(std::string(33, ' '));
  PlainPause();
}

void ShowVersionLine() {
  Print(std::string(30, ' '));
  ColorCyan();
  Print("Version ");
  ColorWhite();
  Print(":  ");
  ColorLightCyan();
  PrintLine("v1.4");
  Print(std::string(31, ' '));
  PausePrompt();
}

namespace {

void RunVisit() {
  DoorStart();
  SetFixedSeed(gConfig.SeedGiven ? std::optional<uint64_t>(gConfig.Seed) : std::nullopt);
  CountStoredPlayers();
  ShowLocalInfo();
  if (!gCaller.AnsiEnabled) {
    RefuseNoAnsi();
    EndProgram(0);  // no file is created or written
  }
  FindCaller();
  ReportDamagedCash();
  LoadStoredGameState();
  gPlay.RunningJackpot = JackpotIsDamaged(gRecords.State.Jackpot) ? kJackpotStart : gRecords.State.Jackpot;
  ReseedGameRandom();
  GameStateChangeResult rolled;
  const DrawNumber draw = [](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(GameRandom());
  };
  DailyRoll(gRecords, TodayString(), draw, &rolled);
  ReportStateChange(rolled);
  ReportDamagedBetLimit();
  RefreshCallerForToday();
  if (const RecordError e = LoadHighScores(gRecords)) FatalFileError(e);
  ReportHallOfFameProblem(LoadHallOfFame(gRecords));
  SetBellsFlag(gRecords);
  ReseedGameRandom();
  DrawTitleBanner();
  ShowVersionLine();
  CheckAllowance();
  if (gPlay.MayPlay) {
    StartPlay();
    MainMenu();
  }
  EndOfPlay();
  EndProgram(0);  // the last store is made on the way out, as for every other ending
}

}  // namespace

void RunGame() {
  ResetPlayState();
  // Every ending of a visit (Q, time, idle, hang-up, F9, a signal, a run-time error) unwinds through
  // here, so the caller's record is stored with the minutes used whichever it was.
  try {
    RunVisit();
  } catch (const RunTimeError&) {
    try {
      StoreCallerAtEnd();
    } catch (...) {
      // The file that failed may fail again: the first report is the one the sysop needs.
    }
    throw;
  } catch (...) {
    StoreCallerAtEnd();  // a store that fails reports itself in place of the ending
    throw;
  }
}
