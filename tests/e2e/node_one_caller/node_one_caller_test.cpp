// One caller on several real nodes at once, and a node killed outright: the caller's record keeps
// every node's spins, and each node pays only the whole minutes it played.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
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

// Whole minutes of real time since `start`: the most any node of a run so long can have played.
int WholeMinutesSince(std::chrono::steady_clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - start).count());
}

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
  const auto start = std::chrono::steady_clock::now();
  for (auto& n : StartNodes(game.path(), kNodes, kSeed)) every.push_back(std::move(n));
  const std::vector<Played> played = PlayAll(every, kSpins);
  const int minutes = WholeMinutesSince(start);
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
  // No node paid for a minute it did not play whole.
  EXPECT_LE(players[0].MinutesLeft, 30);
  EXPECT_GE(players[0].MinutesLeft, 30 - kNodes * minutes);
}

TEST(NodeOneCaller, NodesOfOneCallerWithTheLastMinutesAllPlayAndPayOnlyWholeMinutes) {
  constexpr int kMinutes = 2;  // enough to play
  TempDir game;
  // Today by the machine's clock, so the record is not refreshed with a new day's 30.
  char today[16];
  const time_t now = time(nullptr);
  strftime(today, sizeof today, "%m/%d/%y", localtime(&now));
  nodes::WriteFile(game.path() + "/Vellora.Dat", RecordBytes(1000, kMinutes, today));
  const auto start = std::chrono::steady_clock::now();
  auto all = StartNodes(game.path(), kNodes, 1);
  // All have read the record before any starts to play.
  for (auto& n : all) ASSERT_TRUE(n->ReadUntil("v1.4")) << n->vt.Render();
  for (auto& n : all) n->Send("\r");
  // None has played a whole minute, so none is turned away: each plays, then leaves.
  for (auto& n : all) {
    ASSERT_TRUE(n->ReadUntil("Play Vellora")) << n->vt.Render();
    n->Send("Q");
  }
  for (auto& n : all) {
    ASSERT_TRUE(n->ReadUntil("Quit to BBS")) << n->vt.Render();
    EXPECT_EQ(n->got.find("Sorry, your time has expired!"), std::string::npos);
    n->Send("Q");
  }
  for (auto& n : all) {
    const auto code = n->WaitExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
  }
  const int minutes = WholeMinutesSince(start);
  const int16_t left = Players(game.path())[0].MinutesLeft;
  EXPECT_LE(left, kMinutes) << "the part of a minute each node was in is not charged";
  EXPECT_GE(left, std::max(0, kMinutes - kNodes * minutes));
}

TEST(NodeOneCaller, ANodeEndedBySignalOrKilledOutrightHasPaidOnlyWholeMinutes) {
  for (int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(sig);
    nodes::OneNode one;
    const auto start = std::chrono::steady_clock::now();
    one.Start(7);
    ASSERT_TRUE(one.node.EnterMachine(10)) << one.node.vt.Render();
    ASSERT_TRUE(one.node.Spin().has_value());
    const double cash = one.node.ScreenCash();
    one.node.door.Kill(sig);
    ASSERT_TRUE(one.node.WaitExit().has_value());
    EXPECT_LE(one.Stored().MinutesLeft, 30);
    EXPECT_GE(one.Stored().MinutesLeft, 30 - WholeMinutesSince(start));
    EXPECT_DOUBLE_EQ(one.Stored().Cash, cash);
  }
}

}  // namespace
