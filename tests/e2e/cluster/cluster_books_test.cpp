// Nodes on two machines: the game directory reached through two mounts of one shared file system,
// several nodes on each, all new callers spinning at once. Afterwards the files, read where they are
// stored, must hold every rise of the jackpot, every caller's cash as the caller last saw it, one
// record per caller, and every file whole.
//
// VELLORA_CLUSTER_MOUNTS names the game directory as each machine sees it ("DIR:DIR"), and
// VELLORA_CLUSTER_STORE where the files can be read without any client's cache (the brick); both are
// set by scripts/test-cluster.sh. VELLORA_CLUSTER_NODES and VELLORA_CLUSTER_SPINS change the load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "records/game_state_record.h"
#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"
#include "records/player_record.h"
#include "tests/e2e/nodes/node_harness.h"

namespace {

using nodes::ExpectedJackpot;
using nodes::Node;
using nodes::Played;
using nodes::ReadFile;

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, sep);)
    if (!part.empty()) out.push_back(part);
  return out;
}

int EnvNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::string CallerName(size_t mount, int node) {
  return "Mount " + std::string(1, static_cast<char>('A' + mount)) + " Caller " + std::to_string(node + 1);
}

TEST(Cluster, NodesOnTwoMountsKeepTheBooksExact) {
  const char* mounts_env = std::getenv("VELLORA_CLUSTER_MOUNTS");
  const char* store_env = std::getenv("VELLORA_CLUSTER_STORE");
  if (!mounts_env || !store_env) GTEST_SKIP() << "run through scripts/test-cluster.sh";
  const std::vector<std::string> mounts = Split(mounts_env, ':');
  ASSERT_GE(mounts.size(), 2u);
  const std::string store = store_env;
  const int per_mount = EnvNumber("VELLORA_CLUSTER_NODES", 8);
  const int spins = EnvNumber("VELLORA_CLUSTER_SPINS", 10);

  TempDir drops;  // each node's configuration and drop file stay on its own machine
  struct Seat {
    std::string name;
    std::unique_ptr<Node> node;
    Played played;
  };
  std::vector<Seat> seats;
  for (size_t m = 0; m < mounts.size(); ++m)
    for (int i = 0; i < per_mount; ++i) {
      Seat seat{CallerName(m, i), std::make_unique<Node>(), {}};
      const int number = static_cast<int>(seats.size()) + 1;
      seat.node->drop = drops.path() + "/node" + std::to_string(number);
      std::string error;
      ASSERT_TRUE(seat.node->Start(mounts[m], "GAP", "DOOR.SYS", nodes::DoorSys(seat.name, number),
                                   {"--seed=" + std::to_string(700 + number)}, &error))
          << error;
      seats.push_back(std::move(seat));
    }
  std::vector<std::thread> threads;
  for (Seat& s : seats) threads.emplace_back([&s, spins] { s.played = nodes::PlayAndLeave(*s.node, spins); });
  for (std::thread& t : threads) t.join();

  std::vector<Played> played;
  for (Seat& s : seats) {
    ASSERT_TRUE(s.played.ok) << s.name << " stopped at " << s.played.where << "\n" << s.node->vt.Render() << "\n"
                             << s.node->door.Output().substr(0, 4000);
    ASSERT_TRUE(s.played.code.has_value()) << s.name << " did not end";
    EXPECT_EQ(*s.played.code, 0) << s.name;
    played.push_back(s.played);
  }

  const std::string stats = ReadFile(store + "/Stats.Dat");
  ASSERT_EQ(stats.size(), kGameStateSize) << "Stats.Dat is not whole";
  const double jackpot = DecodeGameState(reinterpret_cast<const uint8_t*>(stats.data())).Jackpot;
  const double expected = ExpectedJackpot(played);
  EXPECT_DOUBLE_EQ(jackpot, expected) << "rises lost: " << (expected - jackpot) / 50000 << " of "
                                      << seats.size() * static_cast<size_t>(spins);

  const std::string file = ReadFile(store + "/Vellora.Dat");
  EXPECT_EQ(file.size(), seats.size() * kPlayerRecordSize) << "Vellora.Dat holds other than one record per caller";
  std::map<std::string, std::vector<double>> cash;  // every record found for a name
  for (size_t at = 0; at + kPlayerRecordSize <= file.size(); at += kPlayerRecordSize) {
    const PlayerRecord r = DecodePlayerRecord(reinterpret_cast<const uint8_t*>(file.data() + at));
    EXPECT_EQ(r.RecordNo, static_cast<int16_t>(at / kPlayerRecordSize)) << r.Name;
    cash[r.Name].push_back(r.Cash);
  }
  for (const Seat& s : seats) {
    ASSERT_EQ(cash[s.name].size(), 1u) << s.name << ": records kept for the caller";
    EXPECT_DOUBLE_EQ(cash[s.name][0], s.played.cash) << s.name << ": the record holds what the screen showed last";
  }
  EXPECT_EQ(ReadFile(store + "/HighScor.Dat").size(), kHighScoreTableSize) << "HighScor.Dat is not whole";
  EXPECT_EQ(ReadFile(store + "/Hallfame.Dat").size(), kHallOfFameTableSize) << "Hallfame.Dat is not whole";
  for (const char* bulletin : {"SLOT_TOP.ANS", "BILLIONS.ANS"}) {
    const std::string text = ReadFile(store + "/" + bulletin);
    EXPECT_TRUE(text.size() > 100 && text.ends_with("\x1b[0m\x1b[255D\r\n")) << bulletin << " is not whole";
  }
}

}  // namespace
