#include "game/club.h"

#include "door/input.h"
#include "door/output.h"
#include "game/play_state.h"
#include "game/record_store.h"
#include "game/reels.h"
#include "game/shown_text.h"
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

void JackpotWin() {
  gPlay.SpinWon = true;
  gPlay.LightsAllowed = 0;
  // One step under the lock of Stats.Dat: the jackpot the file holds now is taken (it holds this
  // spin's rise; the bet is not taken), the start jackpot goes back, and the caller's new cash is
  // stored, all before the bars and the jackpot screen. Two nodes drawing it together: the second
  // takes what the first left. The one place two locks nest: Vellora.Dat's is taken inside
  // Stats.Dat's, the order everywhere (nothing takes Stats.Dat's lock while it holds another's).
  bool stored = false;
  StoreStateChange([&stored](GameState& s) {
    gRecords.Player.Cash += s.Jackpot;
    s.Jackpot = kJackpotStart;
    StoreSpinResult();  // a failure here stops the door before the jackpot goes back
    stored = true;
    return true;
  });
  if (!stored) {
    // Stats.Dat cannot be changed: the jackpot in memory is paid, and the cash still stored.
    gRecords.Player.Cash += gPlay.RunningJackpot;
    StoreSpinResult();
  }
  gPlay.RunningJackpot = kJackpotStart;
  for (int reel = 1; reel <= 5; ++reel) {
    DrawSymbol(Bar, ReelColumn(reel), kReelRow);
    DoorDelay(300);
  }
  gPlay.LastLine = {Bar, Bar, Bar, Bar, Bar};
  DrawJackpot();  // waits for a key
  DrawSlotMachine();
}

void BillionReset() {
  ReportHallOfFameProblem(AddHallOfFameMember(gRecords));
  // The club starts the money over, not the day: the winner keeps the minutes this visit left.
  const int16_t minutes = gRecords.Player.MinutesLeft;
  RestartPlayersWithCaller();
  gRecords.Player.MinutesLeft = minutes;
  StoreCaller();
  CountStoredPlayers();
  RemoveFile(DataFilePath(kHighScoreFileName));  // a missing file is fine
  if (const RecordError e = LoadHighScores(gRecords)) FatalFileError(e);
  if (const RecordError e = RebuildHighScores(gRecords)) FatalFileError(e);
}

void BillionCheck() {
  // Damage is never a billion (the amount is not used at load; this holds whatever its way in).
  if (!(gRecords.Player.Cash > kBillion) || AmountIsDamaged(gRecords.Player.Cash)) return;
  DrawBillionaireNotice();
  DoorGotoXY(32, 23);
  PausePrompt();
  BillionReset();
  ShowHallOfFame();
}

void ShowHallOfFame() {
  DrawHallOfFame();
  ColorLightBlue();
  const HallOfFameTable& hall = gRecords.HallOfFame;
  for (int i = 1; i <= 5; ++i) {
    DoorGotoXY(19, 9 + 2 * i);
    Print(ShownName(hall.Names[i - 1]));
    DoorGotoXY(49, 9 + 2 * i);
    Print(ShownName(hall.Dates[i - 1]));
  }
  DoorGotoXY(32, 23);
  PausePrompt();
}
