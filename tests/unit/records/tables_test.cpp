// HighScor.Dat and Hallfame.Dat: the rebuild with its ties, the club's shifting, damaged files.
#include <algorithm>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "door/ending.h"
#include "records/data_files.h"
#include "records/hall_of_fame.h"
#include "records/high_scores.h"
#include "records/player_file.h"
#include "tests/unit/records/records_test_util.h"

namespace {

class TablesTest : public RecordsTest {
 protected:
  // A player file of the given names and amounts, records in order.
  void Players(const std::vector<std::pair<std::string, double>>& players) {
    std::string bytes;
    for (size_t i = 0; i < players.size(); ++i) {
      PlayerRecord r;
      r.RecordNo = static_cast<int16_t>(i);
      r.Name = players[i].first;
      r.Cash = players[i].second;
      r.LastPlayed = "07/01/93";
      uint8_t buf[kPlayerRecordSize];
      EXPECT_TRUE(EncodePlayerRecord(r, buf));
      bytes.append(reinterpret_cast<const char*>(buf), sizeof buf);
    }
    dir.Write("Vellora.Dat", bytes);
  }
  std::string Place(int p) const {
    return records.HighScores.Names[p - 1] + " " + std::to_string(static_cast<long long>(records.HighScores.Amounts[p - 1]));
  }
};

TEST_F(TablesTest, RebuildCases) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, double>> players;
    std::vector<std::string> expected;  // places from 1 that must read so
  } cases[] = {
      {"nobody has 10", {{"Ann", 9}, {"Bob", 0}, {"Cy", -50}}, {"Tarn 100", "Brisk 90"}},
      {"exactly 10 takes place 10", {{"Ann", 10}}, {"Tarn 100"}},
      {"exactly 100 goes above Tarn", {{"Ann", 100}}, {"Ann 100", "Tarn 100", "Brisk 90"}},
      {"the later of a tie is higher", {{"Ann", 500}, {"Bob", 500}}, {"Bob 500", "Ann 500", "Tarn 100"}},
      {"amounts as numbers", {{"Big", 1e9}, {"Nine", 9e8}, {"Small", 95}}, {"Big 1000000000", "Nine 900000000", "Tarn 100", "Small 95"}},
  };
  for (const auto& c : cases) {
    Players(c.players);
    RebuildHighScores(records);
    for (size_t p = 0; p < c.expected.size(); ++p) EXPECT_EQ(Place(static_cast<int>(p + 1)), c.expected[p]) << c.what;
    EXPECT_EQ(records.PlayerCount, static_cast<int16_t>(c.players.size()));
    EXPECT_EQ(dir.Read("HighScor.Dat").size(), 370u);
    const HighScoreTable t = records.HighScores;
    LoadHighScores(records);
    EXPECT_EQ(records.HighScores, t) << c.what;
  }
  Players({{"Ann", 10}});
  RebuildHighScores(records);
  EXPECT_EQ(Place(9), "Haze 20");
  EXPECT_EQ(Place(10), "Ann 10");
  Players({{"Ann", 9}});
  RebuildHighScores(records);
  EXPECT_EQ(records.HighScores, BuiltInHighScores());
}

// The one-pass rebuild against the rule written out plainly: every entry ranked by amount, a later
// entry above an earlier one of the same amount, the first ten kept.
TEST_F(TablesTest, RebuildMatchesTheRankingRule) {
  std::mt19937 rng(42);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::pair<std::string, double>> players;
    const int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) players.push_back({"P" + std::to_string(i), static_cast<double>(rng() % 25) * 10});
    Players(players);
    RebuildHighScores(records);

    struct Entry {
      std::string name;
      double amount;
      int order;
    };
    std::vector<Entry> all;
    const HighScoreTable builtin = BuiltInHighScores();
    for (int i = 0; i < 10; ++i) all.push_back({builtin.Names[i], builtin.Amounts[i], -i});
    for (int i = 0; i < n; ++i) all.push_back({players[i].first, players[i].second, 100 + i});
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
      return a.amount != b.amount ? a.amount > b.amount : a.order > b.order;
    });
    for (int p = 0; p < 10; ++p) {
      EXPECT_EQ(records.HighScores.Names[p], all[p].name) << "round " << round << " place " << p + 1;
      EXPECT_EQ(records.HighScores.Amounts[p], all[p].amount);
    }
  }
}

TEST_F(TablesTest, RebuildWithoutPlayerFileAndCashThatFalls) {
  RebuildHighScores(records);
  EXPECT_EQ(records.HighScores, BuiltInHighScores());
  Players({{"Ann", 5000}});
  RebuildHighScores(records);
  EXPECT_EQ(Place(1), "Ann 5000");
  Players({{"Ann", 50}});
  RebuildHighScores(records);
  EXPECT_EQ(Place(6), "Ann 50");  // current cash, not best cash
  EXPECT_EQ(Place(7), "Wicket 50");
}

TEST_F(TablesTest, NewHighScoreFileIsTheBuiltInTable) {
  records.HighScores.Names[0] = "stale";
  LoadHighScores(records);
  EXPECT_EQ(records.HighScores, BuiltInHighScores());
  EXPECT_EQ(dir.Read("HighScor.Dat").size(), 370u);
}

TEST_F(TablesTest, ShortHighScoreFileIsAReadErrorAndLeftAlone) {
  dir.Write("HighScor.Dat", std::string(100, '\0'));
  const RecordError error = LoadHighScores(records);
  EXPECT_EQ(error.operation, "read");
  EXPECT_EQ(DisplayName(error.path), "HighScor.Dat");
  EXPECT_NE(error.reason.find("less than one table"), std::string::npos) << error.reason;
  EXPECT_EQ(dir.Read("HighScor.Dat").size(), 100u);
}

TEST_F(TablesTest, HallOfFameShiftsNewestFirst) {
  LoadHallOfFame(records);
  EXPECT_EQ(dir.Read("Hallfame.Dat").size(), 200u);
  EXPECT_EQ(records.HallOfFame, BuiltInHallOfFame());
  records.Player.Name = "Red Fox";
  records.Player.LastPlayed = "07/04/93";
  AddHallOfFameMember(records);
  records = GameRecords{};
  SetDataDir(dir.path());
  LoadHallOfFame(records);
  const HallOfFameTable& t = records.HallOfFame;
  EXPECT_EQ(t.Names, (std::array<std::string, 5>{"Red Fox", "Tarn", "Brisk", "Jinx", "Quill"}));
  EXPECT_EQ(t.Dates, (std::array<std::string, 5>{"07/04/93", "06/10/93", "06/11/93", "06/12/93", "06/13/93"}));

  for (int day = 5; day <= 10; ++day) AddHallOfFameMember(records, "Red Fox", "07/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/93");
  LoadHallOfFame(records);
  EXPECT_EQ(t.Names, (std::array<std::string, 5>{"Red Fox", "Red Fox", "Red Fox", "Red Fox", "Red Fox"}));
  EXPECT_EQ(t.Dates, (std::array<std::string, 5>{"07/10/93", "07/09/93", "07/08/93", "07/07/93", "07/06/93"}));
}

TEST_F(TablesTest, UnreadableHallOfFameIsLeftAlone) {
  dir.Write("Hallfame.Dat", "short");
  const RecordError error = LoadHallOfFame(records);
  EXPECT_EQ(error.operation, "read");
  EXPECT_EQ(DisplayName(error.path), "Hallfame.Dat");
  EXPECT_EQ(records.HallOfFame, BuiltInHallOfFame());
  EXPECT_FALSE(AddHallOfFameMember(records, "Red Fox", "07/04/93"));
  EXPECT_EQ(records.HallOfFame.Names[0], "Red Fox");  // kept in memory for the screens
  EXPECT_EQ(dir.Read("Hallfame.Dat"), "short");
}

}  // namespace
