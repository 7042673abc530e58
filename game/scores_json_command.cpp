// `vellora --scores-json`: the top ten, the club, the jackpot and who is playing, as JSON on
// standard output for a board's web pages. Reads only: no file is made or changed.
#include <string>
#include <vector>

#include "game/outcomes.h"
#include "game/scores_json.h"
#include "game/sysop_commands.h"
#include "game/sysop_tool_text.h"
#include "platform/files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/hall_of_fame.h"
#include "records/player_book.h"
#include "records/presence.h"

int RunScoresJsonCommand(const std::vector<std::string>& args, std::string* out, std::string* err) {
  if (!args.empty()) {
    *err = args[0] + ": --scores-json takes nothing more";
    return 2;
  }
  ScoresDocument doc;
  doc.generated = UnixTimeNow();
  const PlayerBook book = ReadPlayerBook();
  if (book.error) {
    *err = FailureText(book.error);
    return 1;
  }
  // The top ten as the next rebuild makes it: the built-in entries and every record in file order,
  // damaged amounts left out.
  doc.top_ten = BuiltInHighScores();
  for (const PlayerEntry& e : book.entries)
    if (!e.damage.cash && e.record.Cash >= doc.top_ten.Amounts[kHighScorePlaces - 1])
      InsertHighScore(doc.top_ten, e.record.Cash, e.record.Name);

  doc.jackpot = kJackpotStart;
  bool exists = false;
  DataFilePath(kGameStateFileName, &exists);
  if (exists) {
    const GameStateLoad load = LoadGameState();
    if (load.error || load.short_size >= 0 || !load.state) {
      *err = load.error ? FailureText(load.error) : "Stats.Dat is too short: run vellupgrade first";
      return 1;
    }
    if (!JackpotIsDamaged(load.state->Jackpot)) doc.jackpot = load.state->Jackpot;
  }
  GameRecords records;
  DataFilePath(kHallOfFameFileName, &exists);
  if (exists) {
    if (const RecordError e = LoadHallOfFame(records)) {
      *err = FailureText(e);
      return 1;
    }
  }
  doc.club = records.HallOfFame;

  const PresenceList playing = NodesPlaying();
  if (playing.error) {
    *err = FailureText(playing.error);
    return 1;
  }
  for (const PresenceSlot& s : playing.playing) {
    PlayingNow p{s.Node, s.Name, s.Since, std::nullopt};
    if (const PlayerEntry* e = FindPlayingRecord(book, s.Name, s.RecordNo); e && !e->damage.cash) p.cash = e->record.Cash;
    doc.playing.push_back(p);
  }
  *out = ScoresJson(doc);
  return 0;
}
