#include "game/info_screens.h"

#include "door/input.h"
#include "door/output.h"
#include "game/record_store.h"
#include "game/shown_text.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/high_scores.h"
#include "termutil/colors.h"
#include "termutil/format.h"
#include "termutil/prompts.h"

void ShowYourInfo() {
  ResetScreen();
  DrawYourInfoScreen();
  ColorLightBlue();
  const PlayerRecord& player = gRecords.Player;
  DoorGotoXY(33, 10);
  Print(ShownName(player.Name));
  DoorGotoXY(33, 12);
  Print(MoneyText(player.Cash));
  DoorGotoXY(33, 14);
  Print(IntToText(DoorMinutesLeft()));  // the minutes left now, not the stored ones
  DoorGotoXY(33, 16);
  Print(ShownName(player.LastPlayed));
  DoorGotoXY(34, 21);
  PausePrompt();
}

void ShowHighScores() {
  ResetScreen();
  if (const RecordError e = RebuildHighScores(gRecords)) FatalFileError(e);
  DrawHighScoreScreen();
  const HighScoreTable& table = gRecords.HighScores;
  for (int place = 1; place <= 10; ++place) {
    if (place == 1) ColorWhite();
    if (place == 2) ColorLightBlue();
    DoorGotoXY(17, 11 + place);
    Print(ShownName(table.Names[place - 1]));
    DoorGotoXY(50, 11 + place);
    Print(PadLeft(MoneyText(table.Amounts[place - 1]), 16));
  }
  DoorGotoXY(34, 22);
  PausePrompt();
}

void DrawEndOfPlayMenu() {
  ResetScreen();
  DrawEndOfPlayScreen();
}
