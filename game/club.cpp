#include "game/club.h"

#include "door/input.h"
#include "door/output.h"
#include "game/play_state.h"
#include "game/record_store.h"
#include "game/reels.h"
#include "game/shown_text.h"
#include "game/visit_state.h"
#include "platform/files.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/hall_of_fame.h"
#include "records/high_scores.h"
#include "records/player_file.h"
#include "screens/screens.h"
#include "termutil/colors.h"
#include "termutil/prompts.h"

void JackpotWin(Visit& visit) {
  visit.play.SpinWon = true;
  visit.play.LightsAllowed = 0;
  // One step under the lock of Stats.Dat: the jackpot the file holds now is taken (it holds this
  // spin's rise; the bet is not taken), the start jackpot goes back, and the caller's new cash is
  // stored, all before the bars and the jackpot screen. Two nodes drawing it together: the second
  // takes what the first left. The one place two locks nest: Vellora.Dat's is taken inside
  // Stats.Dat's, the order everywhere (nothing takes Stats.Dat's lock while it holds another's).
  bool stored = false;
  StoreStateChange(visit, [&visit, &stored](GameState& s) {
    visit.records.Player.Cash += s.Jackpot;
    visit.play.SpinNet += s.Jackpot;
    visit.play.JackpotsWon += s.Jackpot;
    s.Jackpot = kJackpotStart;
    StoreSpinResult(visit);  // a failure here stops the door before the jackpot goes back
    stored = true;
    return true;
  });
  if (!stored) {
    // Stats.Dat cannot be changed: the jackpot in memory is paid, and the cash still stored.
    visit.records.Player.Cash += visit.play.RunningJackpot;
    visit.play.SpinNet += visit.play.RunningJackpot;
    visit.play.JackpotsWon += visit.play.RunningJackpot;
    StoreSpinResult(visit);
  }
  visit.play.RunningJackpot = kJackpotStart;
  for (int reel = 1; reel <= 5; ++reel) {
    DrawSymbol(visit.door, Bar, ReelColumn(reel), kReelRow);
    DoorDelay(visit.door, 300);
  }
  visit.play.LastLine = {Bar, Bar, Bar, Bar, Bar};
  DrawJackpot(visit.door);  // waits for a key
  DrawSlotMachine(visit.door);
}

void BillionReset(Visit& visit) {
  ReportHallOfFameProblem(visit, AddHallOfFameMember(visit.records));
  // The club starts the money over, not the day: the winner keeps the minutes this visit left.
  const int16_t minutes = visit.records.Player.MinutesLeft;
  RestartPlayersWithCaller(visit);
  visit.records.Player.MinutesLeft = minutes;
  StoreCaller(visit);
  CountStoredPlayers(visit);
  RemoveFile(DataFilePath(kHighScoreFileName));  // a missing file is fine
  if (const RecordError e = LoadHighScores(visit.records)) FatalFileError(e);
  if (const RecordError e = RebuildHighScores(visit.records)) FatalFileError(e);
}

void BillionCheck(Visit& visit) {
  // Damage is never a billion (the amount is not used at load; this holds whatever its way in).
  if (!(visit.records.Player.Cash > kBillion) || AmountIsDamaged(visit.records.Player.Cash)) return;
  DrawBillionaireNotice(visit.door);
  DoorGotoXY(visit.door, 32, 23);
  PausePrompt(visit.door);
  BillionReset(visit);
  ShowHallOfFame(visit);
}

void ShowHallOfFame(Visit& visit) {
  DrawHallOfFame(visit.door);
  ColorLightBlue(visit.door);
  const HallOfFameTable& hall = visit.records.HallOfFame;
  for (int i = 1; i <= 5; ++i) {
    DoorGotoXY(visit.door, 19, 9 + 2 * i);
    Print(visit.door, ShownName(hall.Names[i - 1]));
    DoorGotoXY(visit.door, 49, 9 + 2 * i);
    Print(visit.door, ShownName(hall.Dates[i - 1]));
  }
  DoorGotoXY(visit.door, 32, 23);
  PausePrompt(visit.door);
}
