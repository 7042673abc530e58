// Several real nodes on one game directory: the jackpot, the callers' money and records, and the
// shared files stay exact however the nodes meet.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <memory>
#include <set>
#include <random>
#include <thread>

#include "records/game_state_record.h"
#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"
#include "records/player_record.h"
#include "tests/e2e/nodes/node_harness.h"

namespace {

using nodes::ExpectedJackpot;
using nodes::Name;
using nodes::Node;
using nodes::Played;
using nodes::PlayAndLeave;
using nodes::Players;
using nodes::ReadFile;
using nodes::State;

TEST(Nodes, EightNodesSpinningOnOneGameKeepEveryRiseAndEveryCaller) {
  constexpr int kNodes = 8;
  constexpr int kSpins = 3;
  TempDir game;
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < kNodes; ++i) {
    nodes.push_back(std::make_unique<Node>());
    Node& n = *nodes.back();
    n.drop = game.path() + "/node" + std::to_string(i + 1);
    std::string error;
    ASSERT_TRUE(n.Start(game.path(), "GAP", "DOOR.SYS", nodes::DoorSys(Name(i), i + 1),
                        {"--seed=" + std::to_string(101 + i)}, &error))
        << error;
  }
  std::vector<Played> played(kNodes);
  std::vector<std::thread> threads;
  for (int i = 0; i < kNodes; ++i) threads.emplace_back([&, i] { played[i] = PlayAndLeave(*nodes[i], kSpins); });
  for (std::thread& t : threads) t.join();

  for (int i = 0; i < kNodes; ++i) {
    ASSERT_TRUE(played[i].ok) << "node " << i + 1 << " stopped at " << played[i].where << "\n" << nodes[i]->vt.Render()
                              << "\n" << nodes[i]->door.Output().substr(0, 4000);
    ASSERT_TRUE(played[i].code.has_value()) << "node " << i + 1 << " did not end";
    EXPECT_EQ(*played[i].code, 0) << "node " << i + 1;
    EXPECT_EQ(played[i].spins, kSpins);
  }
  EXPECT_DOUBLE_EQ(State(game.path()).Jackpot, ExpectedJackpot(played));

  const std::vector<PlayerRecord> players = Players(game.path());
  EXPECT_EQ(ReadFile(game.path() + "/Vellora.Dat").size(), kNodes * kPlayerRecordSize);
  std::map<std::string, double> cash;
  for (size_t at = 0; at < players.size(); ++at) {
    EXPECT_EQ(players[at].RecordNo, static_cast<int16_t>(at));
    EXPECT_TRUE(cash.emplace(players[at].Name, players[at].Cash).second) << "two records of " << players[at].Name;
  }
  for (int i = 0; i < kNodes; ++i) {
    ASSERT_EQ(cash.count(Name(i)), 1u) << Name(i);
    EXPECT_DOUBLE_EQ(cash[Name(i)], played[i].cash) << Name(i) << ": the record holds what the screen showed last";
  }
  EXPECT_EQ(ReadFile(game.path() + "/Stats.Dat").size(), kGameStateSize);
  EXPECT_EQ(ReadFile(game.path() + "/HighScor.Dat").size(), kHighScoreTableSize);
  EXPECT_EQ(ReadFile(game.path() + "/Hallfame.Dat").size(), kHallOfFameTableSize);
  for (const char* bulletin : {"SLOT_TOP.ANS", "BILLIONS.ANS"}) {
    const std::string text = ReadFile(game.path() + "/" + bulletin);
    EXPECT_TRUE(text.size() > 100 && text.ends_with("\x1b[0m\x1b[255D\r\n")) << bulletin << " is not whole";
  }
}

}  // namespace
