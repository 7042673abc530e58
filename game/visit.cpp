#include "game/visit.h"

#include "door/caller_data.h"
#include "door/input.h"
#include "door/output.h"
#include "game/club.h"
#include "game/info_screens.h"
#include "game/play_state.h"
#include "game/record_store.h"
#include "game/visit_state.h"
#include "records/bulletins.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/high_scores.h"
#include "records/player_file.h"
#include "screens/screens.h"
#include "termutil/colors.h"
#include "termutil/prompts.h"

void CheckAllowance(Visit& visit) {
  const PlayerRecord& player = visit.records.Player;
  // One minute would let the caller in only to be turned out at the first key: the out-of-time
  // screens below show from under two minutes, and so play needs two.
  visit.play.MayPlay = player.MinutesLeft >= kMinutesToPlay && player.Cash > 0;
  if (player.MinutesLeft < kMinutesToPlay) {
    DrawOutOfTime(visit.door);
    DrawComeBackTomorrow(visit.door);
  }
  if (player.Cash < 1) {
    DrawOutOfMoney(visit.door);
    DrawComeBackTomorrow(visit.door);
  }
}

void StartPlay(Visit& visit) {
  visit.play.CurrentBet = 0;
  visit.play.RunningJackpot =
      JackpotIsDamaged(visit.records.State.Jackpot) ? kJackpotStart : visit.records.State.Jackpot;
  StartChargingMinutes(visit);
}

void EndOfPlay(Visit& visit) {
  // The jackpot is not stored here: every spin changed it in Stats.Dat as it was decided.
  StoreCaller(visit);
  if (const RecordError e = RebuildHighScores(visit.records)) FatalFileError(e);
  if (const RecordError e = SaveHighScores(visit.records)) FatalFileError(e);
  bool quit = false;
  do {
    DrawEndOfPlayMenu(visit.door);
    DoorGotoXY(visit.door, 35, 16);
    switch (MenuChoice(visit.door, "HYQ?")) {
      case '?':
        CommandEcho(visit.door, "Redraw Screen");
        break;
      case 'H':
        CommandEcho(visit.door, "High Scores");
        ShowHighScores(visit);
        ShowHallOfFame(visit);
        break;
      case 'Y':
        CommandEcho(visit.door, "Your Info");
        ShowYourInfo(visit);
        break;
      case 'Q':
        CommandEcho(visit.door, "Quit to BBS");
        DrawWritingBulletins(visit.door);
        if (const RecordError e = LoadHighScores(visit.records)) FatalFileError(e);
        if (const RecordError e = WriteTopTenBulletin(visit.records.HighScores)) FatalFileError(e);
        if (const RecordError e = WriteBillionsBulletin(visit.records.HallOfFame)) FatalFileError(e);
        ShowSignOff(visit.door);
        quit = true;
        visit.play.Quit = true;
        break;
    }
  } while (!quit && DoorMinutesLeft(visit.door) >= kMinutesToPlay);
  if (DoorMinutesLeft(visit.door) < kMinutesToPlay) DrawOutOfTime(visit.door);
}

void ShowSignOff(Door& door) {
  for (int i = 0; i < 8; ++i) NewLine(door);
  ColorCyan(door);
  Print(door, "Vellora ");
  ColorLightCyan(door);
  PrintLine(door, "v1.4 ");
  ColorCyan(door);
  Print(door, "Compiled ");
  ColorWhite(door);
  Print(door, ": ");
  ColorCyan(door);
  PrintLine(door, "07/xx/93");
}
