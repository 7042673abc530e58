// HighScor.Dat and Vellora.Dat are written whole or not at all: another node's removal between a
// look and a write, and a disk that fills part way through one.
#include <cerrno>
#include <filesystem>

#include "platform/files.h"
#include "records/data_files.h"
#include "records/high_score_table.h"
#include "records/high_scores.h"
#include "records/player_file.h"
#include "tests/support/file_faults.h"
#include "tests/unit/records/records_test_util.h"

namespace {

class WholeFiles : public RecordsTest {
 protected:
  FileFaults faults;
  // The removal another node's club reset makes, once, right after this node looked for the file.
  void RemovedAfterTheLook(const std::string& name) { faults.RemoveAfterLook(dir.path() + "/" + name); }
};

TEST_F(WholeFiles, TheHighScoreTableIsNeverSeenEmptyOrCutShort) {
  const struct {
    const char* what;
    bool removed;       // another node removes the file between the look and the write
    int64_t disk_room;  // bytes the disk still takes (-1: enough)
  } cases[] = {
      {"removed", true, -1},
      {"disk full", false, 100},
      {"removed on a full disk", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    records = GameRecords{};
    SetDataDir(dir.path());
    std::filesystem::remove(dir.path() + "/HighScor.Dat");
    ASSERT_FALSE(LoadHighScores(records));
    const std::string before = dir.Read("HighScor.Dat");
    InsertHighScore(records.HighScores, 5000, "Quick Win");
    if (c.removed) RemovedAfterTheLook("HighScor.Dat");
    faults.DiskRoom(c.disk_room, ENOSPC);
    const RecordError saved = SaveHighScores(records);
    faults.DiskRoom(-1, 0);
    if (c.removed) {
      EXPECT_GE(faults.Looks(), 1) << "the write looked for the file, and lost it";
    }
    EXPECT_EQ(bool(saved), c.disk_room >= 0);
    if (!dir.Exists("HighScor.Dat")) {
      EXPECT_TRUE(c.removed) << "a table that was there is never lost to a failed write";
    } else {
      const std::string now = dir.Read("HighScor.Dat");
      ASSERT_EQ(now.size(), kHighScoreTableSize);
      if (saved) {
        EXPECT_EQ(now, before) << "a failed write leaves the old table";
      }
    }
    // What a node starting now reads is a whole table, old or new.
    ASSERT_FALSE(LoadHighScores(records));
    EXPECT_EQ(dir.Read("HighScor.Dat").size(), kHighScoreTableSize);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().extension(), ".Dat") << "a temporary file was left: " << entry.path();
  }
}

TEST_F(WholeFiles, AnAppendThatFillsTheDiskIsCutBack) {
  ASSERT_EQ(FindCallerRecord("First Caller").outcome, FindResult::kCreated);
  ASSERT_EQ(FindCallerRecord("Second Caller").outcome, FindResult::kCreated);
  const std::string before = dir.Read("Vellora.Dat");
  ASSERT_EQ(before.size(), 2 * kPlayerRecordSize);

  // A new caller's record, and a caller's record stored again after the file was started over
  // elsewhere (it goes at the end): four bytes fit on the disk, then none.
  faults.DiskRoom(4, ENOSPC);
  const PlayerFindResult found = FindCallerRecord("Third Caller");
  faults.DiskRoom(-1, 0);
  EXPECT_EQ(found.outcome, FindResult::kFailed);
  EXPECT_EQ(found.error.reason, ErrorText(ENOSPC));
  EXPECT_EQ(dir.Read("Vellora.Dat"), before);

  records.Player.Name = "Gone Elsewhere";
  records.Player.RecordNo = 0;
  faults.DiskRoom(4, ENOSPC);
  const PlayerStoreResult stored = StorePlayer(records);
  faults.DiskRoom(-1, 0);
  EXPECT_TRUE(stored.error);
  EXPECT_EQ(dir.Read("Vellora.Dat"), before);
  EXPECT_EQ(CountPlayers().count, 2);

  // The club's fresh start: the file emptied, and the winner's record not written whole.
  faults.DiskRoom(4, ENOSPC);
  EXPECT_TRUE(RestartPlayersWith("Rich Winner"));
  faults.DiskRoom(-1, 0);
  EXPECT_EQ(dir.Read("Vellora.Dat"), "") << "no piece of a record";
}

}  // namespace
