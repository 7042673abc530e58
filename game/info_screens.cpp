#include "game/info_screens.h"

#include "door/input.h"
#include "door/output.h"
#include "game/record_store.h"
#include "game/shown_text.h"
#include "game/visit_state.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/high_scores.h"
#include "termutil/colors.h"
#include "termutil/format.h"
#include "termutil/prompts.h"

void ShowYourInfo(Visit& visit) {
  ResetScreen(visit.door);
  DrawYourInfoScreen(visit.door);
  ColorLightBlue(visit.door);
  const PlayerRecord& player = visit.records.Player;
  DoorGotoXY(visit.door, 33, 10);
  Print(visit.door, ShownName(player.Name));
  DoorGotoXY(visit.door, 33, 12);
  Print(visit.door, MoneyText(player.Cash));
  DoorGotoXY(visit.door, 33, 14);
  Print(visit.door, IntToText(DoorMinutesLeft(visit.door)));  // the minutes left now, not the stored ones
  DoorGotoXY(visit.door, 33, 16);
  Print(visit.door, ShownName(player.LastPlayed));
  DoorGotoXY(visit.door, 34, 21);
  PausePrompt(visit.door);
}

void ShowHighScores(Visit& visit) {
  ResetScreen(visit.door);
  if (const RecordError e = RebuildHighScores(visit.records)) FatalFileError(e);
  DrawHighScoreScreen(visit.door);
  const HighScoreTable& table = visit.records.HighScores;
  for (int place = 1; place <= 10; ++place) {
    if (place == 1) ColorWhite(visit.door);
    if (place == 2) ColorLightBlue(visit.door);
    DoorGotoXY(visit.door, 17, 11 + place);
    Print(visit.door, ShownName(table.Names[place - 1]));
    DoorGotoXY(visit.door, 50, 11 + place);
    Print(visit.door, PadLeft(MoneyText(table.Amounts[place - 1]), 16));
  }
  DoorGotoXY(visit.door, 34, 22);
  PausePrompt(visit.door);
}

void DrawEndOfPlayMenu(Door& door) {
  ResetScreen(door);
  DrawEndOfPlayScreen(door);
}
