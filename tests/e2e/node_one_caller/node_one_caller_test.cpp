// One caller on several real nodes at once, and a node killed outright: the caller's record keeps
// every node's spins and shares one day's minutes among them.
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>

#include <memory>
#include <thread>

#include "records/player_record.h"
#include "tests/e2e/nodes/node_harness.h"

namespace {

using nodes::Node;
using nodes::Played;
using nodes::PlayAndLeave;
using nodes::Players;

constexpr int kNodes = 8;
const std::string kCaller = "Sam Sameday";

std::string RecordBytes(double cash, int16_t minutes, const std::string& last_played) {
  PlayerRecord r;
  r.Name = kCaller;
  r.Cash = cash;
  r.MinutesLeft = minutes;
  r.LastPlayed = last_played;
  uint8_t bytes[kPlayerRecordSize];
  EXPECT_TRUE(EncodePlayerRecord(r, bytes));
  return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

std::vector<std::unique_ptr<Node>> StartNodes(const std::string& game, int count, uint64_t first_seed) {
  std::vector<std::unique_ptr<Node>> all;
  for (int i = 0; i < count; ++i) {
    all.push_back(std::make_unique<Node>());
    Node& n = *all.back();
    n.drop = game + "/node" + std::to_string(i + 1);
    std::string error;
    EXPECT_TRUE(n.Start(game, "GAP", "DOOR.SYS", nodes::DoorSys(kCaller, i + 1),
                        {"--seed=" + std::to_string(first_seed + static_cast<uint64_t>(i))}, &error))
        << error;
  }
  return all;
}

// Each node's visit of `spins` spins, all at once.
std::vector<Played> PlayAll(std::vector<std::unique_ptr<Node>>& all, int spins) {
  std::vector<Played> played(all.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < all.size(); ++i) threads.emplace_back([&, i] { played[i] = PlayAndLeave(*all[i], spins); });
  for (std::thread& t : threads) t.join();
  return played;
}

TEST(NodeOneCaller, EightNodesOfOneCallerKeepEverySpin) {
  constexpr int kSpins = 2;
  constexpr uint64_t kSeed = 301;
  // What each node's visit wins or loses, each alone on a game of its own with the same seed (a
  // node's draws come from its own seed, whoever else plays), played beside the eight together.
  std::vector<std::unique_ptr<TempDir>> games;
  std::vector<std::unique_ptr<Node>> every;
  for (int i = 0; i < kNodes; ++i) {
    games.push_back(std::make_unique<TempDir>());
    auto one = StartNodes(games.back()->path(), 1, kSeed + static_cast<uint64_t>(i));
    every.push_back(std::move(one[0]));
  }
  TempDir game;
  for (auto& n : StartNodes(game.path(), kNodes, kSeed)) every.push_back(std::move(n));
  const std::vector<Played> played = PlayAll(every, kSpins);
  double won = 0;
  for (int i = 0; i < kNodes; ++i) {
    ASSERT_TRUE(played[i].ok) << "alone, node " << i + 1 << " stopped at " << played[i].where;
    ASSERT_TRUE(played[i].jackpots.empty()) << "a jackpot pays what other nodes raised: pick other seeds";
    won += Players(games[i]->path())[0].Cash - 1000;
  }
  for (size_t i = kNodes; i < every.size(); ++i) {
    ASSERT_TRUE(played[i].ok) << "node " << i + 1 - kNodes << " stopped at " << played[i].where << "\n" << every[i]->vt.Render();
    ASSERT_TRUE(played[i].code.has_value());
    EXPECT_EQ(*played[i].code, 0);
  }
  const std::vector<PlayerRecord> players = Players(game.path());
  ASSERT_EQ(players.size(), 1u) << "one caller, one record";
  EXPECT_DOUBLE_EQ(players[0].Cash, 1000 + won)
      << "every node's spins are in the record";
  // Each node paid at least the minute it began; none was given more than the day holds.
  EXPECT_LE(players[0].MinutesLeft, 30 - kNodes);
  EXPECT_GE(players[0].MinutesLeft, 0);
}

TEST(NodeOneCaller, NodesOfOneCallerShareTheMinutesLeft) {
  constexpr int kMinutes = 5;
  TempDir game;
  // Today by the machine's clock, so the record is not refreshed with a new day's 30.
  char today[16];
  const time_t now = time(nullptr);
  strftime(today, sizeof today, "%m/%d/%y", localtime(&now));
  nodes::WriteFile(game.path() + "/Vellora.Dat", RecordBytes(1000, kMinutes, today));
  auto all = StartNodes(game.path(), kNodes, 1);
  // All have read the record (5 minutes, enough to play) before any starts to play.
  for (auto& n : all) ASSERT_TRUE(n->ReadUntil("v1.4")) << n->vt.Render();
  for (auto& n : all) n->Send("\r");

  // A node with no minute to take says so right after its menu; the others wait at the menu. Each
  // is given a generous while to say it, all at once.
  std::vector<int> expired_on(all.size(), 0);
  {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < all.size(); ++i)
      threads.emplace_back([&, i] {
        Node& n = *all[i];
        if (n.ReadUntil("Play Vellora")) expired_on[i] = n.ReadUntil("Sorry, your time has expired!", 10000) ? 1 : 0;
      });
    for (std::thread& t : threads) t.join();
  }
  int played = 0, expired = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    Node& n = *all[i];
    if (expired_on[i]) {
      ++expired;
      continue;
    }
    ++played;
    n.Send("Q");
    ASSERT_TRUE(n.ReadUntil("Quit to BBS")) << n.vt.Render();
    n.Send("Q");
  }
  for (auto& n : all) {
    const auto code = n->WaitExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
  }
  EXPECT_EQ(played, kMinutes) << "one node for each minute the record had";
  EXPECT_EQ(expired, kNodes - kMinutes);
  EXPECT_EQ(Players(game.path())[0].MinutesLeft, 0);
}

TEST(NodeOneCaller, ANodeEndedBySignalOrKilledOutrightHasPaidTheMinuteItBegan) {
  for (int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(sig);
    nodes::OneNode one;
    one.Start(7);
    ASSERT_TRUE(one.node.EnterMachine(10)) << one.node.vt.Render();
    ASSERT_TRUE(one.node.Spin().has_value());
    const double cash = one.node.ScreenCash();
    one.node.door.Kill(sig);
    ASSERT_TRUE(one.node.WaitExit().has_value());
    EXPECT_EQ(one.Stored().MinutesLeft, 29);
    EXPECT_DOUBLE_EQ(one.Stored().Cash, cash);
  }
}

}  // namespace
