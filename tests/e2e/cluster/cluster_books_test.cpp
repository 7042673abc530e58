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

// The door's "■ " lines to its sysop, out of the terminal's bytes.
std::string SysopMessages(const std::string& terminal) {
  std::string out;
  const std::string square = "\xE2\x96\xA0 ";  // drawn in UTF-8 on the sysop's terminal
  for (size_t at = terminal.find(square); at != std::string::npos; at = terminal.find(square, at + 1)) {
    const size_t from = at + square.size();
    const size_t end = terminal.find('\x1b', from);
    out += terminal.substr(from, end == std::string::npos ? std::string::npos : end - from) + " | ";
  }
  return out;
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

  // A node that stopped is reported, and the books are still checked with what the others did, so a
  // run shows every way in which a file system's settings lose writes.
  std::vector<Played> played;
  for (Seat& s : seats) {
    EXPECT_TRUE(s.played.ok) << s.name << " stopped at " << s.played.where << "; its sysop was told: "
                             << SysopMessages(s.node->door.Output());
    if (s.played.ok) {
      EXPECT_TRUE(s.played.code.has_value()) << s.name << " did not end";
      EXPECT_EQ(s.played.code.value_or(-1), 0) << s.name;
    }
    played.push_back(s.played);
  }
  const std::string stats = ReadFile(store + "/Stats.Dat");
  EXPECT_EQ(stats.size(), kGameStateSize) << "Stats.Dat is not whole";
  if (stats.size() >= kGameStateSize) {
    const double jackpot = DecodeGameState(reinterpret_cast<const uint8_t*>(stats.data())).Jackpot;
    const double expected = ExpectedJackpot(played);
    int rises = 0;
    for (const Played& p : played) rises += p.spins;
    EXPECT_DOUBLE_EQ(jackpot, expected) << "rises lost: " << (expected - jackpot) / 50000 << " of " << rises;
  }

  const std::string file = ReadFile(store + "/Vellora.Dat");
  EXPECT_EQ(file.size(), seats.size() * kPlayerRecordSize) << "Vellora.Dat holds other than one record per caller";
  std::map<std::string, std::vector<double>> cash;  // every record found for a name
  for (size_t at = 0; at + kPlayerRecordSize <= file.size(); at += kPlayerRecordSize) {
    const PlayerRecord r = DecodePlayerRecord(reinterpret_cast<const uint8_t*>(file.data() + at));
    EXPECT_EQ(r.RecordNo, static_cast<int16_t>(at / kPlayerRecordSize)) << r.Name;
    cash[r.Name].push_back(r.Cash);
  }
  for (const Seat& s : seats) {
    EXPECT_EQ(cash[s.name].size(), 1u) << s.name << ": records kept for the caller";
    if (cash[s.name].size() != 1 || !s.played.ok) continue;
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
