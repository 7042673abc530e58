// `vellora --bulletins`: SLOT_TOP.ANS and BILLIONS.ANS written now, from the files as they are.
#include "game/bulletins_command.h"

#include <string>
#include <vector>

#include "game/sysop_commands.h"
#include "game/sysop_tool_text.h"
#include "records/bulletins.h"
#include "records/hall_of_fame.h"
#include "records/high_scores.h"

// The first step that fails ends the run and its error is returned, so the order matters: the
// scores are rebuilt before they are loaded.
RecordError WriteBulletinsNow(GameRecords& records) {
  if (RecordError e = RebuildHighScores(records)) return e;
  if (RecordError e = LoadHighScores(records)) return e;
  if (RecordError e = LoadHallOfFame(records)) return e;
  // Both tables are loaded before either bulletin is written, so a failed load writes neither; a
  // failure here leaves the second unwritten.
  if (RecordError e = WriteTopTenBulletin(records.HighScores)) return e;
  return WriteBillionsBulletin(records.HallOfFame);
}

int RunBulletinsCommand(const std::vector<std::string>& args, std::string* out, std::string* err) {
  if (!args.empty()) {
    *err = args[0] + ": --bulletins takes nothing more";
    // Stray arguments end the command before any record is touched: 2 for misuse, 1 for a failed
    // step.
    return 2;
  }
  GameRecords records;
  if (const RecordError e = WriteBulletinsNow(records)) {
    *err = FailureText(e);
    return 1;
  }
  *out = std::string("Wrote ") + kTopTenBulletinName + " (the top ten of " + std::to_string(records.PlayerCount) +
         (records.PlayerCount == 1 ? " player" : " players") + ") and " + kBillionsBulletinName + "\n";
  return 0;
}
