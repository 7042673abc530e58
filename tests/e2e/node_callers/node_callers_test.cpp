// Callers of several real nodes meeting in the player file: many new ones at one instant, a club
// reset while another caller plays, and a record whose cash is damage.
#include <gtest/gtest.h>

#include <barrier>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "records/game_state_record.h"
#include "records/hall_of_fame_table.h"
#include "records/player_record.h"
#include "tests/e2e/nodes/node_harness.h"

namespace {

using nodes::Node;
using nodes::ReadFile;
using nodes::WriteFile;

std::vector<PlayerRecord> Players(const std::string& dir) {
  const std::string bytes = ReadFile(dir + "/Vellora.Dat");
  std::vector<PlayerRecord> out;
  for (size_t at = 0; at + kPlayerRecordSize <= bytes.size(); at += kPlayerRecordSize)
    out.push_back(DecodePlayerRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  return out;
}

std::string RecordBytes(int16_t number, const std::string& name, double cash) {
  PlayerRecord r;
  r.RecordNo = number;
  r.Name = name;
  r.Cash = cash;
  r.MinutesLeft = 30;
  r.LastPlayed = "Never";
  uint8_t bytes[kPlayerRecordSize];
  EXPECT_TRUE(EncodePlayerRecord(r, bytes));
  return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// A drop file from a fixture with the caller's name put in.
std::string FixtureWithName(const std::string& fixture, const std::vector<int>& lines, const std::vector<std::string>& names) {
  std::string in = ReadFile(std::string(VELLORA_FIXTURES) + "/dropfiles/" + fixture);
  std::vector<std::string> rows;
  size_t at = 0;
  while (at < in.size()) {
    size_t end = in.find('\n', at);
    if (end == std::string::npos) end = in.size();
    std::string row = in.substr(at, end - at);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    rows.push_back(row);
    at = end + 1;
  }
  for (size_t i = 0; i < lines.size(); ++i) rows[static_cast<size_t>(lines[i] - 1)] = names[i];
  std::string out;
  for (const std::string& r : rows) out += r + "\r\n";
  return out;
}

// A caller who logs on at the sysop's own keyboard (/L): the door's screen is the pty.
struct LocalNode {
  PtyRunner door;
  bool Start(const std::string& game_dir, std::string* error) {
    WriteFile(game_dir + "/local.cfg", "GAP\r\n" + game_dir + "/\r\nTest Board\r\nSysop\r\n0\r\n");
    return door.Start({.path = nodes::kBin, .args = {game_dir + "/local.cfg", "/L"}, .cwd = game_dir,
                       .env = PtyRunner::BaseEnv()},
                      error);
  }
};

TEST(NodeCallers, SixteenNewCallersAtOneInstantGetSixteenRecordsAndWholeBulletins) {
  TempDir game;
  std::vector<std::unique_ptr<Node>> remote;
  std::vector<std::unique_ptr<LocalNode>> local;
  std::vector<std::string> names;
  for (int i = 0; i < 16; ++i) names.push_back("New Caller " + std::to_string(i + 1));
  std::string error;
  // Every one of these is node 1 to the door: DORINFO1.DEF and CHAIN.TXT carry no other number.
  for (int i = 0; i < 11; ++i) {
    remote.push_back(std::make_unique<Node>());
    Node& n = *remote.back();
    n.drop = game.path() + "/drop" + std::to_string(i);
    const bool dorinfo = i < 6;
    const std::string bytes = dorinfo ? FixtureWithName("synchronet/DORINFO1.DEF", {7, 8}, {"New", "Caller " + std::to_string(i + 1)})
                                      : FixtureWithName("synchronet/CHAIN.TXT", {2, 3, 20, 21}, {names[i], names[i], "38400", "1"});
    ASSERT_TRUE(n.Start(game.path(), dorinfo ? "RBBS" : "WWIV", dorinfo ? "DORINFO1.DEF" : "CHAIN.TXT", bytes, {}, &error))
        << error;
  }
  for (int i = 11; i < 16; ++i) {
    local.push_back(std::make_unique<LocalNode>());
    ASSERT_TRUE(local.back()->Start(game.path(), &error)) << error;
  }
  for (int i = 11; i < 16; ++i) {
    PtyRunner& d = local[static_cast<size_t>(i - 11)]->door;
    ASSERT_TRUE(d.ReadUntil("enter your name", nodes::kPatienceMs)) << d.Output();
    d.Write(names[i] + "\r");
  }

  // Each caller goes to the end-of-play menu; then all quit at once, writing the bulletins together.
  std::barrier together(16);
  std::vector<std::optional<int>> codes(16);
  std::vector<std::thread> threads;
  for (int i = 0; i < 11; ++i)
    threads.emplace_back([&, i] {
      Node& n = *remote[static_cast<size_t>(i)];
      bool ok = n.ReadUntil("v1.4");
      if (ok) n.Send("\r");
      ok = ok && n.ReadUntil("Play Vellora");
      if (ok) n.Send("Q");
      ok = ok && n.ReadUntil("Quit to BBS");
      together.arrive_and_wait();
      if (ok) n.Send("Q");
      if (ok) codes[static_cast<size_t>(i)] = n.WaitExit();
    });
  for (int i = 11; i < 16; ++i)
    threads.emplace_back([&, i] {
      PtyRunner& d = local[static_cast<size_t>(i - 11)]->door;
      bool ok = d.ReadUntil("v1.4", nodes::kPatienceMs);
      if (ok) d.Write("\r");
      ok = ok && d.ReadUntil("Play Vellora", nodes::kPatienceMs);
      if (ok) d.Write("Q");
      ok = ok && d.ReadUntil("Quit to BBS", nodes::kPatienceMs);
      together.arrive_and_wait();
      if (ok) d.Write("Q");
      if (ok) codes[static_cast<size_t>(i)] = d.WaitExit(nodes::kPatienceMs);
    });
  for (std::thread& t : threads) t.join();

  for (int i = 0; i < 16; ++i) {
    const std::string sysop = i < 11 ? remote[static_cast<size_t>(i)]->door.Output() : local[static_cast<size_t>(i - 11)]->door.Output();
    ASSERT_TRUE(codes[static_cast<size_t>(i)].has_value()) << names[i] << " did not end\n" << sysop.substr(sysop.size() > 3000 ? sysop.size() - 3000 : 0);
    EXPECT_EQ(*codes[static_cast<size_t>(i)], 0) << names[i];
    EXPECT_EQ(sysop.find("Run-time error"), std::string::npos) << names[i];
  }
  const std::vector<PlayerRecord> players = Players(game.path());
  ASSERT_EQ(players.size(), 16u);
  std::set<std::string> stored;
  for (size_t at = 0; at < players.size(); ++at) {
    EXPECT_EQ(players[at].RecordNo, static_cast<int16_t>(at));
    stored.insert(players[at].Name);
  }
  EXPECT_EQ(stored, std::set<std::string>(names.begin(), names.end()));
  for (const char* bulletin : {"SLOT_TOP.ANS", "BILLIONS.ANS"}) {
    const std::string text = ReadFile(game.path() + "/" + bulletin);
    EXPECT_TRUE(text.size() > 100 && text.ends_with("\x1b[0m\x1b[255D\r\n")) << bulletin << " is not whole";
  }
}

Node* StartNode(TempDir& game, std::vector<std::unique_ptr<Node>>& all, const std::string& name, int number) {
  all.push_back(std::make_unique<Node>());
  Node& n = *all.back();
  n.drop = game.path() + "/node" + std::to_string(number);
  std::string error;
  EXPECT_TRUE(n.Start(game.path(), "GAP", "DOOR.SYS", nodes::DoorSys(name, number), {"--seed=" + std::to_string(10 + number)}, &error))
      << error;
  return &n;
}

std::map<std::string, std::vector<PlayerRecord>> ByName(const std::vector<PlayerRecord>& players) {
  std::map<std::string, std::vector<PlayerRecord>> out;
  for (const PlayerRecord& p : players) out[p.Name].push_back(p);
  return out;
}

// Bob plays on node 1 while Rich, on node 2, leaves the machine with more than a billion: the club
// reset starts the player file over with Rich alone, at the place that was Bob's.
TEST(NodeCallers, AClubResetWhileAnotherCallerPlaysNeitherLosesNorOverwritesThem) {
  TempDir game;
  WriteFile(game.path() + "/Vellora.Dat", RecordBytes(0, "Bob Busy", 5000) + RecordBytes(1, "Rich Winner", 1000000001) +
                                              RecordBytes(2, "Carl Gone", 7000));
  std::vector<std::unique_ptr<Node>> all;
  Node& bob = *StartNode(game, all, "Bob Busy", 1);
  Node& rich = *StartNode(game, all, "Rich Winner", 2);
  ASSERT_TRUE(bob.EnterMachine(10)) << bob.vt.Render();
  ASSERT_TRUE(bob.Spin().has_value()) << bob.vt.Render();

  // Over a billion, the machine ends after its first command.
  ASSERT_TRUE(rich.ReadUntil("v1.4"));
  rich.Send("\r");
  ASSERT_TRUE(rich.ReadUntil("Play Vellora"));
  rich.Send("P");
  ASSERT_TRUE(rich.ReadUntil("MAXIMUM bet"));
  rich.Send("x");
  ASSERT_TRUE(rich.ReadUntilShown("S - Spin")) << rich.vt.Render();
  rich.Send("Q");
  ASSERT_TRUE(rich.ReadUntilShown("re-rolled")) << rich.vt.Render();
  rich.Send(" ");
  ASSERT_TRUE(rich.ReadUntilShown("Last FIVE players")) << rich.vt.Render();
  rich.Send(" ");
  ASSERT_TRUE(rich.ReadUntil("Quit to BBS")) << rich.vt.Render();
  rich.Send("Q");
  const auto rich_code = rich.WaitExit();

  // Bob, still in mid-visit, spins and stores again after the reset.
  ASSERT_TRUE(bob.Spin().has_value()) << bob.vt.Render();
  const double bob_cash = bob.ScreenCash();
  const auto bob_code = bob.Leave();
  ASSERT_TRUE(rich_code.has_value() && bob_code.has_value());
  EXPECT_EQ(*rich_code, 0);
  EXPECT_EQ(*bob_code, 0);

  const std::vector<PlayerRecord> players = Players(game.path());
  auto by_name = ByName(players);
  ASSERT_EQ(by_name["Rich Winner"].size(), 1u) << "the winner is lost or doubled";
  EXPECT_EQ(players[0].Name, "Rich Winner");
  EXPECT_DOUBLE_EQ(by_name["Rich Winner"][0].Cash, 1000);
  ASSERT_EQ(by_name["Bob Busy"].size(), 1u) << "the caller in mid-visit is lost or doubled";
  EXPECT_DOUBLE_EQ(by_name["Bob Busy"][0].Cash, bob_cash) << "keeps what the screen showed";
  EXPECT_EQ(by_name.count("Carl Gone"), 0u) << "the reset starts everyone else over";
  EXPECT_EQ(players.size(), 2u);
  for (size_t at = 0; at < players.size(); ++at) EXPECT_EQ(players[at].RecordNo, static_cast<int16_t>(at));
  const std::string hall = ReadFile(game.path() + "/Hallfame.Dat");
  ASSERT_EQ(hall.size(), kHallOfFameTableSize);
  EXPECT_EQ(DecodeHallOfFameTable(reinterpret_cast<const uint8_t*>(hall.data())).Names[0], "Rich Winner");
}

TEST(NodeCallers, ADamagedCashFieldStartsNoResetAndCostsNoOtherPlayer) {
  TempDir game;
  std::string dee = RecordBytes(1, "Dee Damaged", 1000);
  dee.replace(33, 6, "ÿÿÿÿÿ", 6);  // read as 1.7e38
  WriteFile(game.path() + "/Vellora.Dat", RecordBytes(0, "Bob Busy", 5000) + dee + RecordBytes(2, "Carl Gone", 7000));
  std::vector<std::unique_ptr<Node>> all;
  Node& node = *StartNode(game, all, "Dee Damaged", 1);
  ASSERT_TRUE(node.EnterMachine(10)) << node.vt.Render();
  EXPECT_DOUBLE_EQ(node.ScreenCash(), 1000) << "the damaged amount is not used";
  ASSERT_TRUE(node.Spin().has_value());
  const double cash = node.ScreenCash();
  const auto code = node.Leave();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_NE(node.door.Output().find("no play can produce"), std::string::npos) << "the sysop is told";

  const std::vector<PlayerRecord> players = Players(game.path());
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[0].Name, "Bob Busy");
  EXPECT_DOUBLE_EQ(players[0].Cash, 5000);
  EXPECT_EQ(players[1].Name, "Dee Damaged");
  EXPECT_DOUBLE_EQ(players[1].Cash, cash);
  EXPECT_EQ(players[2].Name, "Carl Gone");
  EXPECT_DOUBLE_EQ(players[2].Cash, 7000);
  const std::string hall = ReadFile(game.path() + "/Hallfame.Dat");
  ASSERT_EQ(hall.size(), kHallOfFameTableSize);
  EXPECT_EQ(DecodeHallOfFameTable(reinterpret_cast<const uint8_t*>(hall.data())), BuiltInHallOfFame());
}

}  // namespace
