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

using nodes::Node;
using nodes::ReadFile;

std::vector<PlayerRecord> Players(const std::string& dir) {
  const std::string bytes = ReadFile(dir + "/Vellora.Dat");
  std::vector<PlayerRecord> out;
  for (size_t at = 0; at + kPlayerRecordSize <= bytes.size(); at += kPlayerRecordSize)
    out.push_back(DecodePlayerRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  return out;
}

GameState State(const std::string& dir) {
  const std::string bytes = ReadFile(dir + "/Stats.Dat");
  return bytes.size() < kGameStateSize ? GameState{} : DecodeGameState(reinterpret_cast<const uint8_t*>(bytes.data()));
}

// What one node's caller did and saw.
struct Played {
  bool ok = false;
  std::string where;  // the step that did not finish
  int spins = 0;
  std::vector<double> jackpots;  // each jackpot paid
  double cash = -1;              // the cash the caller's screen showed last
  std::optional<int> code;
};

Played PlayAndLeave(Node& node, int spins) {
  Played p;
  if (!node.EnterMachine(10)) return p.where = "machine", p;
  for (int i = 0; i < spins; ++i) {
    const std::optional<double> paid = node.Spin();
    if (!paid) return p.where = "spin " + std::to_string(i + 1), p;
    ++p.spins;
    if (*paid > 0) p.jackpots.push_back(*paid);
  }
  p.cash = node.ScreenCash();
  p.code = node.Leave();
  p.ok = true;
  return p;
}

// The whole game's books: the start jackpot, 50,000 for every spin, less what each jackpot took
// beyond the start amount it put back.
double ExpectedJackpot(const std::vector<Played>& played) {
  double j = 50000;
  for (const Played& p : played) {
    j += 50000.0 * p.spins;
    for (double paid : p.jackpots) j -= paid - 50000;
  }
  return j;
}

std::string Name(int i) { return "Node Caller " + std::string(1, static_cast<char>('A' + i)); }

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
