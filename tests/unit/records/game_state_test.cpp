// Stats.Dat: defaults, the daily roll, longer and shorter files, a file that cannot be read.
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "door/ending.h"
#include "records/data_files.h"
#include "records/game_state.h"
#include "tests/unit/records/records_test_util.h"

namespace {

class GameStateTest : public RecordsTest {
 protected:
  // A draw that records its bounds and answers a fixed number.
  DrawNumber Fixed(int32_t answer) {
    return [this, answer](int32_t lo, int32_t hi) {
      lo_ = lo;
      hi_ = hi;
      ++draws_;
      return answer;
    };
  }
  int32_t lo_ = 0, hi_ = 0;
  int draws_ = 0;
};

TEST_F(GameStateTest, NoFileGivesTheDefaultsAndTheFirstVisitRolls) {
  KeepLoadedGameState(LoadGameState(), records);
  EXPECT_EQ(dir.Read("Stats.Dat").size(), 44u);
  EXPECT_EQ(records.State, GameState{});
  EXPECT_EQ(records.State.Jackpot, 50000);
  EXPECT_EQ(records.State.LastDay, "Never");
  SetBellsFlag(records);
  EXPECT_TRUE(BellsFlag(records));

  EXPECT_TRUE(DailyRoll(records, "07/04/93", Fixed(37)));
  EXPECT_EQ(lo_, 1);
  EXPECT_EQ(hi_, 1000);
  EXPECT_EQ(records.State.BetLimit, 37000);
  records = GameRecords{};
  SetDataDir(dir.path());
  KeepLoadedGameState(LoadGameState(), records);
  EXPECT_EQ(records.State.LastDay, "07/04/93");
  EXPECT_EQ(records.State.BetLimit, 37000);

  EXPECT_FALSE(DailyRoll(records, "07/04/93", Fixed(999)));  // same day: no roll
  EXPECT_FALSE(DailyRoll(records, "07/03/93", Fixed(999)));  // a machine a day behind: no roll either
  EXPECT_EQ(records.State.LastDay, "07/04/93");
  EXPECT_EQ(records.State.BetLimit, 37000);
  EXPECT_EQ(draws_, 1);
  EXPECT_TRUE(DailyRoll(records, "07/05/93", Fixed(2)));
  EXPECT_EQ(records.State.BetLimit, 2000);
}

TEST_F(GameStateTest, GeneratorDrawsStayInRange) {
  std::mt19937 rng(7);
  for (int day = 0; day < 200; ++day) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/93", 1 + day / 28, 1 + day % 28);
    EXPECT_TRUE(DailyRoll(records, date, rng)) << date;
    EXPECT_EQ(records.State.BetLimit % 1000, 0);
    EXPECT_GE(records.State.BetLimit, 1000);
    EXPECT_LE(records.State.BetLimit, 1000000);
  }
}

TEST_F(GameStateTest, SysopLimitKeptWhenRandomLimitIsOff) {
  ChangeGameState(records, [](GameState& s) {
    s.RandomMaxBet = false;
    s.BetLimit = 2500;
    return true;
  });
  EXPECT_TRUE(DailyRoll(records, "07/05/93", Fixed(1)));
  EXPECT_EQ(draws_, 0);
  EXPECT_EQ(records.State.BetLimit, 2500);
  EXPECT_EQ(records.State.LastDay, "07/05/93");
}

TEST_F(GameStateTest, LongerFileKeepsItsTrailingBytes) {
  dir.Write("STATS.DAT", Fixture("stats46.dat"));
  KeepLoadedGameState(LoadGameState(), records);
  EXPECT_EQ(records.State.BetLimit, 5000);
  SetBellsFlag(records);
  EXPECT_FALSE(BellsFlag(records));  // BellsOn 2 is off
  ChangeGameState(records, [](GameState& s) {
    s.Jackpot = 1000;
    return true;
  });
  const std::string after = dir.Read("STATS.DAT");
  ASSERT_EQ(after.size(), 46u);
  EXPECT_EQ(Hex(after.substr(0, 6)), "8A 00 00 00 00 7A");
  EXPECT_EQ(after.substr(6), Fixture("stats46.dat").substr(6));
  EXPECT_FALSE(dir.Exists("Stats.Dat"));
}

// The load hands the record back and holds nothing itself; keeping it changes only what it gave.
TEST_F(GameStateTest, LoadHandsBackTheRecordAndKeepingChangesOnlyWhatItGave) {
  dir.Write("Stats.Dat", Fixture("stats46.dat"));
  const GameStateLoad read = LoadGameState();
  ASSERT_TRUE(read.state.has_value());
  EXPECT_EQ(read.state->BetLimit, 5000);
  EXPECT_FALSE(read.unusable);
  EXPECT_EQ(records.State, GameState{});  // not kept yet
  KeepLoadedGameState(read, records);
  EXPECT_EQ(records.State, *read.state);

  dir.Write("Stats.Dat", std::string(20, '\0'));  // too short: no record
  const GameStateLoad short_file = LoadGameState();
  EXPECT_FALSE(short_file.state.has_value());
  KeepLoadedGameState(short_file, records);
  EXPECT_EQ(records.State, *read.state);
  EXPECT_FALSE(records.StateFileUnusable);

  std::filesystem::remove(dir.path() + "/Stats.Dat");
  std::filesystem::create_directory(dir.path() + "/Stats.Dat");  // there, but no file to read
  const GameStateLoad unreadable = LoadGameState();
  EXPECT_TRUE(unreadable.unusable);
  EXPECT_FALSE(unreadable.state.has_value());
  KeepLoadedGameState(unreadable, records);
  EXPECT_TRUE(records.StateFileUnusable);
  EXPECT_EQ(records.State, *read.state);
}

// A file the upgrade tool can convert (the old release's 14 bytes, or more) sends the sysop there;
// one too short even for that (Vellupgrade refuses it too) must not.
TEST_F(GameStateTest, ShortFileIsHandedBackWithItsMessageAndNotTouched) {
  const struct {
    std::string bytes;
    const char* says;
    const char* never;
  } cases[] = {
      {Fixture("stats13.dat"), "Stats.Dat is too short (14 bytes); run Vellupgrade first!", "damaged"},
      {std::string(43, '\0'), "too short (43 bytes); run Vellupgrade", "damaged"},
      {std::string(5, '\x90'), "Stats.Dat is damaged (5 bytes); remove it to start with the defaults!", "Vellupgrade"},
      {"", "damaged (0 bytes)", "Vellupgrade"},
  };
  for (const auto& c : cases) {
    dir.Write("Stats.Dat", c.bytes);
    const GameStateLoad load = LoadGameState();
    KeepLoadedGameState(load, records);
    EXPECT_EQ(load.short_size, static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(dir.Read("Stats.Dat"), c.bytes);
    const std::string text = ShortGameStateMessage(load.error.path, load.short_size);
    EXPECT_EQ(text.rfind("\xFE ERROR: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find(c.never), std::string::npos) << text;
  }
}

TEST_F(GameStateTest, UnreadableFileIsHandedBackAndNeverWritten) {
  std::filesystem::create_directory(dir.path() + "/Stats.Dat");  // there, but no file to read
  const GameStateLoad load = LoadGameState();
  KeepLoadedGameState(load, records);
  EXPECT_EQ(load.error.operation, "open");
  EXPECT_EQ(DisplayName(load.error.path), "Stats.Dat");
  EXPECT_EQ(load.short_size, -1);
  EXPECT_EQ(records.State, GameState{});
  GameStateChangeResult rolled;
  EXPECT_TRUE(DailyRoll(records, "07/04/93", Fixed(5), &rolled));  // the game goes on in memory
  EXPECT_FALSE(rolled.error);
  EXPECT_EQ(records.State.BetLimit, 5000);
  EXPECT_FALSE(ChangeGameState(records, [](GameState& s) {
                 s.Jackpot = 1000;
                 return true;
               }).error);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/Stats.Dat"));
}

}  // namespace
