// Real nodes killed with SIGKILL while others play on one game directory.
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

// Nodes killed with SIGKILL at random moments while the others play on: what was stored stays, no
// jackpot is paid twice, and each killed node loses at most the spin it was showing.
TEST(Nodes, NodesKilledAtRandomMomentsLoseNothingStoredAndPayNothingTwice) {
  constexpr int kNodes = 6;
  constexpr int kKilled = 2;
  constexpr int kSpins = 3;
  const auto seed = static_cast<uint32_t>(nodes::NowMs());
  SCOPED_TRACE(testing::Message() << "kill moments from seed " << seed);
  std::mt19937 rng(seed);
  TempDir game;
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < kNodes; ++i) {
    nodes.push_back(std::make_unique<Node>());
    Node& n = *nodes.back();
    n.drop = game.path() + "/node" + std::to_string(i + 1);
    std::string error;
    ASSERT_TRUE(n.Start(game.path(), "GAP", "DOOR.SYS", nodes::DoorSys(Name(i), i + 1),
                        {"--seed=" + std::to_string(201 + i)}, &error))
        << error;
  }
  std::vector<Played> played(kNodes);
  std::vector<std::thread> threads;
  for (int i = 0; i < kNodes; ++i) {
    const int kill_after_ms = i < kKilled ? std::uniform_int_distribution<int>(300, 9000)(rng) : -1;
    threads.emplace_back([&, i, kill_after_ms] {
      Node& n = *nodes[i];
      if (kill_after_ms < 0) {
        played[i] = PlayAndLeave(n, kSpins);
        return;
      }
      // The killed node plays spin after spin until the kill lands, wherever it is then.
      if (!n.EnterMachine(10)) return;
      std::thread killer([&n, kill_after_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kill_after_ms));
        n.door.Kill(SIGKILL);
      });
      Played& p = played[i];
      for (;;) {
        const std::optional<double> paid = n.Spin();
        if (!paid) break;
        ++p.spins;
        if (*paid > 0) p.jackpots.push_back(*paid);
      }
      killer.join();
      p.code = n.WaitExit();
      p.ok = true;
    });
  }
  for (std::thread& t : threads) t.join();

  for (int i = 0; i < kNodes; ++i) {
    ASSERT_TRUE(played[i].ok) << "node " << i + 1 << " stopped at " << played[i].where << "\n" << nodes[i]->vt.Render();
    ASSERT_TRUE(played[i].code.has_value()) << "node " << i + 1 << " did not end";
    EXPECT_EQ(*played[i].code, i < kKilled ? 128 + SIGKILL : 0) << "node " << i + 1;
  }
  // A killed node may have stored the rise of the spin it was showing when it died, no more.
  const double jackpot = State(game.path()).Jackpot;
  EXPECT_GE(jackpot, ExpectedJackpot(played));
  EXPECT_LE(jackpot, ExpectedJackpot(played) + 50000.0 * kKilled);

  const std::vector<PlayerRecord> players = Players(game.path());
  EXPECT_EQ(ReadFile(game.path() + "/Vellora.Dat").size(), kNodes * kPlayerRecordSize);
  std::map<std::string, double> cash;
  for (const PlayerRecord& r : players)
    EXPECT_TRUE(cash.emplace(r.Name, r.Cash).second) << "two records of " << r.Name;
  for (int i = 0; i < kNodes; ++i) {
    ASSERT_EQ(cash.count(Name(i)), 1u) << Name(i);
    if (i >= kKilled) {
      EXPECT_DOUBLE_EQ(cash[Name(i)], played[i].cash) << Name(i);
    }
  }
  EXPECT_EQ(ReadFile(game.path() + "/Stats.Dat").size(), kGameStateSize);
}

}  // namespace
