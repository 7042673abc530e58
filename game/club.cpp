#include "game/club.h"

#include "door/input.h"
#include "door/output.h"
#include "game/play_state.h"
#include "game/reels.h"
#include "game/shown_text.h"
#include "platform/files.h"
#include "records/game_records.h"
#include "records/hall_of_fame.h"
#include "records/high_scores.h"
#include "records/player_file.h"
#include "screens/screens.h"
#include "termutil/colors.h"
#include "termutil/prompts.h"

void JackpotWin() {
  for (int reel = 1; reel <= 5; ++reel) {
    DrawSymbol(Symbol::Bar, ReelColumn(reel), kReelRow);
    DoorDelay(300);
  }
  gPlay.LastLine = {sym::kBar, sym::kBar, sym::kBar, sym::kBar, sym::kBar};
  gPlay.SpinWon = true;
  gPlay.LightsAllowed = 0;
  // The bet is not taken; the jackpot already holds this spin's rise.
  gRecords.Player.Cash += gPlay.RunningJackpot;
  DrawJackpot();  // waits for a key
  gPlay.RunningJackpot = kJackpotStart;
  DrawSlotMachine();
}

void BillionReset() {
  AddHallOfFameMember();
  RestartPlayerFile();
  CountPlayers();
  RemoveFile(FindDataFile(gRecords.DataDir, kHighScoreFileName));  // a missing file is fine
  LoadHighScores();
  RebuildHighScores();
}

void BillionCheck() {
  if (gRecords.Player.Cash <= kBillion) return;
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
