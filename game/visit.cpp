#include "game/visit.h"

#include "door/caller_data.h"
#include "door/input.h"
#include "door/output.h"
#include "game/club.h"
#include "game/info_screens.h"
#include "game/play_state.h"
#include "game/record_store.h"
#include "records/bulletins.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/high_scores.h"
#include "records/player_file.h"
#include "screens/screens.h"
#include "termutil/colors.h"
#include "termutil/prompts.h"

void CheckAllowance() {
  const PlayerRecord& player = gRecords.Player;
  // One minute would let the caller in only to be turned out at the first key: the out-of-time
  // screens below show from under two minutes, and so play needs two.
  gPlay.MayPlay = player.MinutesLeft >= kMinutesToPlay && player.Cash > 0;
  if (player.MinutesLeft < kMinutesToPlay) {
    DrawOutOfTime();
    DrawComeBackTomorrow();
  }
  if (player.Cash < 1) {
    DrawOutOfMoney();
    DrawComeBackTomorrow();
  }
}

void StartPlay() {
  gPlay.CurrentBet = 0;
  gPlay.RunningJackpot = JackpotIsDamaged(gRecords.State.Jackpot) ? kJackpotStart : gRecords.State.Jackpot;
  StartChargingMinutes();
}

void EndOfPlay() {
  // The jackpot is not stored here: every spin changed it in Stats.Dat as it was decided.
  StoreCaller();
  if (const RecordError e = RebuildHighScores(gRecords)) FatalFileError(e);
  if (const RecordError e = SaveHighScores(gRecords)) FatalFileError(e);
  bool quit = false;
  do {
    DrawEndOfPlayMenu();
    DoorGotoXY(35, 16);
    switch (MenuChoice("HYQ?")) {
      case '?':
        CommandEcho("Redraw Screen");
        break;
      case 'H':
        CommandEcho("High Scores");
        ShowHighScores();
        ShowHallOfFame();
        break;
      case 'Y':
        CommandEcho("Your Info");
        ShowYourInfo();
        break;
      case 'Q':
        CommandEcho("Quit to BBS");
        DrawWritingBulletins();
        if (const RecordError e = LoadHighScores(gRecords)) FatalFileError(e);
        if (const RecordError e = WriteTopTenBulletin(gRecords.HighScores)) FatalFileError(e);
        if (const RecordError e = WriteBillionsBulletin(gRecords.HallOfFame)) FatalFileError(e);
        ShowSignOff();
        quit = true;
        break;
    }
  } while (!quit && DoorMinutesLeft() >= kMinutesToPlay);
  if (DoorMinutesLeft() < kMinutesToPlay) DrawOutOfTime();
}

void ShowSignOff() {
  for (int i = 0; i < 8; ++i) NewLine();
  ColorCyan();
  Print("Vellora ");
  ColorLightCyan();
  PrintLine("v1.4 ");
  ColorCyan();
  Print("Compiled ");
  ColorWhite();
  Print(": ");
  ColorCyan();
  PrintLine("07/xx/93");
}
