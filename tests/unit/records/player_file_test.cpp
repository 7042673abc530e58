// Vellora.Dat: finding and creating callers, the daily refresh, damaged and full files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <set>

#include "records/data_files.h"
#include "records/player_file.h"
#include "tests/unit/records/records_test_util.h"

namespace {

class PlayerFileTest : public RecordsTest {
 protected:
  std::string FileBytes() const { return dir.Read("Vellora.Dat"); }
  PlayerRecord Stored(int16_t n) {
    PlayerRecord r;
    EXPECT_FALSE(ReadPlayer(n, &r));
    return r;
  }
};

TEST_F(PlayerFileTest, FirstAndSecondCallerOnNoFiles) {
  EXPECT_EQ(CountPlayers().count, 0);
  EXPECT_EQ(FindCallerRecord("Red Fox").outcome, FindResult::kCreated);
  EXPECT_EQ(FileBytes().size(), 62u);
  EXPECT_EQ(records.PlayerCount, 1);
  const PlayerRecord first = Stored(1);
  EXPECT_EQ(first.RecordNo, 0);
  EXPECT_EQ(first.Name, "Red Fox");
  EXPECT_EQ(first.Cash, 1000);
  EXPECT_EQ(first.MinutesLeft, 30);
  EXPECT_EQ(first.LastPlayed, "Never");
  EXPECT_EQ(first.Spare1, Real6{});
  EXPECT_TRUE(PlayerDailyRefresh(records, "07/04/93").changed);
  EXPECT_EQ(Stored(1).LastPlayed, "07/04/93");

  records = GameRecords{};
  SetDataDir(dir.path());
  EXPECT_EQ(FindCallerRecord("Tarn Hollow").outcome, FindResult::kCreated);
  EXPECT_EQ(records.Player.RecordNo, 1);
  EXPECT_EQ(records.PlayerNo, 1);
  EXPECT_EQ(FileBytes().size(), 124u);
  EXPECT_EQ(CountPlayers().count, 2);
}

TEST_F(PlayerFileTest, NamesMatchByTheirKeys) {
  dir.Write("Vellora.Dat", Fixture("two_players.dat"));  // record 0 is "Red Fox"
  const struct {
    const char* caller;
    bool found;
  } cases[] = {{"Red Fox", true}, {"RED FOX", true}, {"ReD FoX", true}, {"red fox", false}, {"Red  Fox", false}};
  for (const auto& c : cases) {
    records = GameRecords{};
    SetDataDir(dir.path());
    dir.Write("Vellora.Dat", Fixture("two_players.dat"));
    const FindResult result = FindCallerRecord(c.caller).outcome;
    EXPECT_EQ(result == FindResult::kFound, c.found) << c.caller;
    EXPECT_EQ(records.Player.RecordNo, c.found ? 0 : 2) << c.caller;
    EXPECT_EQ(FileBytes().size(), c.found ? 124u : 186u) << c.caller;
  }
}

TEST_F(PlayerFileTest, FileFoundWhateverItsSpelling) {
  dir.Write("VELLORA.DAT", Fixture("two_players.dat"));
  EXPECT_EQ(FindCallerRecord("Tarn Hollow").outcome, FindResult::kFound);
  EXPECT_EQ(records.Player.Cash, 50000);
  EXPECT_FALSE(dir.Exists("Vellora.Dat"));
  ASSERT_FALSE(WritePlayer(records.Player));
  EXPECT_EQ(dir.Read("VELLORA.DAT"), Fixture("two_players.dat"));
}

TEST_F(PlayerFileTest, LongNamesFindTheirRecordAgain) {
  const std::string name = "Bartholomew Fitzgerald-Worthington The Third";  // 44 characters
  EXPECT_EQ(FindCallerRecord(name).outcome, FindResult::kCreated);
  EXPECT_EQ(records.Player.Name, name.substr(0, 30));
  records = GameRecords{};
  SetDataDir(dir.path());
  EXPECT_EQ(FindCallerRecord(name).outcome, FindResult::kFound);
  EXPECT_EQ(CountPlayers().count, 1);
}

TEST_F(PlayerFileTest, DailyRefresh) {
  const struct {
    const char* last;
    double cash;
    int16_t minutes;
    double cash_after;
    int16_t minutes_after;
  } cases[] = {
      {"07/04/93", 0, 7, 0, 7},        // same day: minutes and cash kept, even 0 dollars
      {"07/04/93", 250, 0, 250, 0},
      {"07/03/93", 0, 5, 1000, 30},    // new day
      {"07/03/93", 1, 5, 1, 30},
      {"07/03/93", -40, 0, 1000, 30},
      {"Never", 5000, 30, 5000, 30},
      {"07/05/93", 0, 7, 0, 7},        // a day stored by a machine ahead: not new, and kept
      {"12/31/92", 0, 7, 1000, 30},    // across a year
      {"07/04/9x", 0, 7, 1000, 30},    // no date: a first day
  };
  for (const auto& c : cases) {
    records = GameRecords{};
    SetDataDir(dir.path());
    std::filesystem::remove(dir.path() + "/Vellora.Dat");
    ASSERT_NE(FindCallerRecord("Red Fox").outcome, FindResult::kFailed);
    records.Player.LastPlayed = c.last;
    records.Player.Cash = c.cash;
    records.Player.MinutesLeft = c.minutes;
    records.Player.Spare2.bytes = {1, 2, 3, 4, 5, 6};
    ASSERT_FALSE(WritePlayer(records.Player));
    ASSERT_EQ(FindCallerRecord("Red Fox").outcome, FindResult::kFound);  // as a visit finds it
    ASSERT_FALSE(PlayerDailyRefresh(records, "07/04/93").error);
    const PlayerRecord r = Stored(1);
    EXPECT_EQ(r.Cash, c.cash_after) << c.last << " " << c.cash;
    EXPECT_EQ(r.MinutesLeft, c.minutes_after) << c.last << " " << c.cash;
    EXPECT_EQ(r.LastPlayed, std::string(c.last) == "07/05/93" ? "07/05/93" : "07/04/93");
    EXPECT_EQ(r.Spare2.bytes, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
  }
}

TEST_F(PlayerFileTest, SparesSurviveEveryReadAndWrite) {
  dir.Write("Vellora.Dat", Fixture("two_players.dat"));
  ASSERT_NE(FindCallerRecord("Red Fox").outcome, FindResult::kFailed);
  ASSERT_FALSE(PlayerDailyRefresh(records, "07/04/93").error);
  records.Player.Cash = 1234;
  ASSERT_FALSE(WritePlayer(records.Player));
  const std::string after = FileBytes();
  const std::string before = Fixture("two_players.dat");
  EXPECT_EQ(Hex(after.substr(50, 12)), Hex(before.substr(50, 12)));  // Spare1 = 10, Spare2 garbage
  EXPECT_EQ(after.substr(62), before.substr(62));                     // the other record untouched
}

TEST_F(PlayerFileTest, StrayBytesAtTheEndAreNoRecord) {
  dir.Write("Vellora.Dat", Fixture("two_players.dat") + std::string(20, '\x7F'));
  EXPECT_EQ(CountPlayers().count, 2);
  const PlayerFindResult found = FindCallerRecord("Haze");
  EXPECT_EQ(found.outcome, FindResult::kCreated);
  EXPECT_EQ(found.stray_bytes, 20);
  EXPECT_EQ(records.Player.RecordNo, 2);
  EXPECT_EQ(FileBytes().size(), 186u);
  EXPECT_EQ(FileBytes().substr(0, 124), Fixture("two_players.dat"));
}

TEST_F(PlayerFileTest, DamagedRecordIsReadAndKeptInItsPlaceWithoutItsDamagedCash) {
  std::string garbage(62, '\xFF');
  garbage[2] = 7;  // a name the caller can give: length 7 is taken, the rest is junk
  garbage.replace(3, 7, "Red Fox");
  dir.Write("Vellora.Dat", Fixture("two_players.dat") + garbage);
  EXPECT_EQ(FindCallerRecord("Red Fox").outcome, FindResult::kFound);  // the first match wins
  records = GameRecords{};
  SetDataDir(dir.path());
  dir.Write("Vellora.Dat", garbage + Fixture("two_players.dat"));
  const PlayerFindResult found = FindCallerRecord("Red Fox");
  EXPECT_EQ(found.outcome, FindResult::kFound);
  EXPECT_EQ(records.Player.RecordNo, 0);  // its stored number (-1) would point outside the file
  EXPECT_EQ(records.Player.MinutesLeft, -1);
  // All ones: the most negative amount there is, which no play makes; it is not used.
  EXPECT_DOUBLE_EQ(records.Player.Cash, 1000);
  EXPECT_EQ(found.damaged_cash_record, 1);
  EXPECT_EQ(records.Player.LastPlayed, std::string(8, '\xFF'));
  ASSERT_FALSE(WritePlayer(records.Player));
  EXPECT_EQ(FileBytes().size(), 186u);
  EXPECT_EQ(FileBytes().substr(62), Fixture("two_players.dat"));
}

TEST_F(PlayerFileTest, FullFileTurnsTheNewCallerAway) {
  {
    std::ofstream out(dir.path() + "/Vellora.Dat", std::ios::binary);
    out << Fixture("two_players.dat");
  }
  std::filesystem::resize_file(dir.path() + "/Vellora.Dat", 32767 * 62);
  EXPECT_EQ(CountPlayers().count, 32767);
  EXPECT_EQ(FindCallerRecord("Tarn Hollow").outcome, FindResult::kFound);  // known callers still play
  const PlayerFindResult refused = FindCallerRecord("Somebody New");
  EXPECT_EQ(refused.outcome, FindResult::kFull);
  EXPECT_FALSE(refused.error);
  EXPECT_EQ(std::filesystem::file_size(dir.path() + "/Vellora.Dat"), 32767u * 62);
}

TEST_F(PlayerFileTest, FileThatCannotBeOpenedIsReportedAndNotReplaced) {
  std::filesystem::create_directory(dir.path() + "/Vellora.Dat");  // exists, but is no file
  const PlayerFindResult found = FindCallerRecord("Red Fox");
  EXPECT_EQ(found.outcome, FindResult::kFailed);
  EXPECT_EQ(found.error.operation, "open");
  EXPECT_EQ(DisplayName(found.error.path), "Vellora.Dat");
  EXPECT_NE(found.error.reason.find("directory"), std::string::npos) << found.error.reason;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/Vellora.Dat"));
  EXPECT_EQ(CountPlayers().count, 0);
  const PlayerRecord before = records.Player;
  EXPECT_EQ(ReadPlayer(1, &records.Player).operation, "open");
  EXPECT_EQ(records.Player, before);
  EXPECT_EQ(WritePlayer(records.Player).operation, "open");
  EXPECT_EQ(RestartPlayersWith("Red Fox").operation, "open");
}

// Root ignores permissions, so the read-only directory is tried by a child that gave them up.
TEST_F(PlayerFileTest, ReadOnlyDirectoryIsAClearError) {
  dir.Write("HighScor.Dat", "");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipefd[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    std::string report = "no error";
    if (const RecordError e = FindCallerRecord("Red Fox").error)
      report = e.operation + " " + DisplayName(e.path) + ": " + e.reason;
    (void)!::write(pipefd[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipefd[1]);
  std::string report;
  char buf[256];
  for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(report, "create Vellora.Dat: Permission denied");
  EXPECT_FALSE(dir.Exists("Vellora.Dat"));
}

TEST_F(PlayerFileTest, AmountTooLargeToStoreIsAnErrorAndWritesNothing) {
  dir.Write("Vellora.Dat", Fixture("two_players.dat"));
  ASSERT_NE(FindCallerRecord("Red Fox").outcome, FindResult::kFailed);
  records.Player.Cash = 1e300;
  const RecordError e = WritePlayer(records.Player);
  EXPECT_EQ(e.operation, "write");
  EXPECT_NE(e.reason.find("overflow"), std::string::npos) << e.reason;
  EXPECT_FALSE(StorePlayer(records).error.reason.empty());
  EXPECT_EQ(FileBytes(), Fixture("two_players.dat"));
}

TEST_F(PlayerFileTest, RestartLeavesTheWinnerAlone) {
  dir.Write("Vellora.Dat", Fixture("two_players.dat"));
  ASSERT_NE(FindCallerRecord("Tarn Hollow").outcome, FindResult::kFailed);
  ASSERT_FALSE(RestartPlayersWith("Tarn Hollow"));
  EXPECT_EQ(FileBytes().size(), 62u);
  const PlayerRecord r = Stored(1);
  EXPECT_EQ(r.RecordNo, 0);
  EXPECT_EQ(r.Name, "Tarn Hollow");
  EXPECT_EQ(r.Cash, 1000);
  EXPECT_EQ(r.LastPlayed, "Never");
  EXPECT_EQ(records.Player, r);
  EXPECT_EQ(records.PlayerCount, 1);
}

}  // namespace

namespace {

// The caller's record is stored where it still is the caller's; after another node's club reset
// started the file over, it goes where the caller's name is, or to the end, never over another.
TEST_F(PlayerFileTest, StoringFindsTheCallersPlaceAfterAnotherNodesReset) {
  const struct {
    const char* what;
    std::vector<std::string> meanwhile;  // the file as another node left it (empty: untouched)
    int16_t place;                       // where the caller ends up, 0-based
    bool moved;
  } cases[] = {
      {"no reset: its own place", {}, 2, false},
      {"file started over: added at the end", {"Rich Winner", "Nora New"}, 2, false},
      {"started over with fewer: added at the end", {"Rich Winner"}, 1, true},
      {"started over, then the caller came back elsewhere", {"Rich Winner", "Cy Caller"}, 1, true},
      {"started over, another caller at its place", {"Rich Winner", "Nora New", "Olga Other"}, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveFile(dir.path() + "/Vellora.Dat");
    for (const char* name : {"Ann Able", "Ben Best", "Cy Caller"}) ASSERT_FALSE(FindCallerRecord(name).error);
    ASSERT_EQ(records.Player.RecordNo, 2);  // Cy, in mid-visit
    const PlayerRecord cy = records.Player;
    if (!c.meanwhile.empty()) {
      ASSERT_FALSE(RestartPlayersWith(c.meanwhile[0]));
      for (size_t i = 1; i < c.meanwhile.size(); ++i) ASSERT_FALSE(FindCallerRecord(c.meanwhile[i]).error);
    }
    records.Player = cy;
    records.Player.Cash = 4321;
    const PlayerStoreResult stored = StorePlayer(records);
    ASSERT_FALSE(stored.error) << stored.error.reason;
    EXPECT_EQ(stored.moved, c.moved);
    EXPECT_EQ(records.Player.RecordNo, c.place);
    const size_t count = FileBytes().size() / kPlayerRecordSize;
    std::set<std::string> names;
    for (int16_t n = 1; n <= static_cast<int16_t>(count); ++n) {
      const PlayerRecord r = Stored(n);
      EXPECT_EQ(r.RecordNo, n - 1);
      EXPECT_TRUE(names.insert(r.Name).second) << "two records of " << r.Name;
      if (r.Name == "Cy Caller") {
        EXPECT_EQ(n - 1, c.place);
        EXPECT_DOUBLE_EQ(r.Cash, 4321);
      }
    }
    EXPECT_EQ(names.count("Cy Caller"), 1u);
    for (const std::string& other : c.meanwhile) EXPECT_EQ(names.count(other), 1u) << other << " was written over";
  }
}

}  // namespace
