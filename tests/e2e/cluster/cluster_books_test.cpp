// Nodes on two machines: the game directory reached through two mounts of one shared file system,
// several nodes on each, all new callers spinning at once, while the sysop works from machine A with
// the tools: who is playing (machine B's nodes listed with A's, one of B's killed outright and gone
// from the list), a new season (refused while B's nodes play), and cash given to B's callers as they
// spin. Afterwards the files, read where they are stored, must hold every rise of the jackpot, every
// caller's cash (as the caller last saw it; for B's callers, what the spins won or lost by their own
// node's log plus every edit), one record per caller, and every file whole.
//
// VELLORA_CLUSTER_MOUNTS names the game directory as each machine sees it ("DIR:DIR"), and
// VELLORA_CLUSTER_STORE where the files can be read without any client's cache (the brick); both are
// set by scripts/test-cluster.sh. VELLORA_CLUSTER_NODES and VELLORA_CLUSTER_SPINS change the load.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "records/game_state_record.h"
#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"
#include "records/player_record.h"
#include "tests/e2e/nodes/node_harness.h"
#include "tests/e2e/sysop_tools/tool_run.h"

namespace {

using nodes::ExpectedJackpot;
using nodes::Node;
using nodes::NowMs;
using nodes::Played;
using nodes::ReadFile;
using sysop_tools::AmountAfter;
using sysop_tools::LeftLine;
using sysop_tools::Tool;
using sysop_tools::ToolRun;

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

std::string MountName(size_t mount) { return std::string(1, static_cast<char>('A' + mount)); }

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

// A node as `--who` lists it: its number right-aligned, then the caller.
std::string WhoLine(int node, const std::string& name) {
  char number[16];
  std::snprintf(number, sizeof number, "%4d  ", node);
  return "\n" + std::string(number) + name;
}

bool SeasonCopyMade(const std::string& store) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(store, ec))
    if (entry.path().filename().string().starts_with("Season-")) return true;
  return false;
}

enum class Role { kPlayer, kKilled, kStays };

struct Seat {
  std::string name;
  size_t mount = 0;
  int number = 0;  // the node
  Role role = Role::kPlayer;
  std::unique_ptr<Node> node;
  std::string log;  // the node's --log, on its own machine
  bool entered = false;
  Played played;
  std::atomic<int> edited{0};  // dollars the sysop gave this caller
};

TEST(Cluster, NodesOnTwoMountsKeepTheBooksExactWhileTheSysopWorksFromOne) {
  const char* mounts_env = std::getenv("VELLORA_CLUSTER_MOUNTS");
  const char* store_env = std::getenv("VELLORA_CLUSTER_STORE");
  if (!mounts_env || !store_env) GTEST_SKIP() << "run through scripts/test-cluster.sh";
  const std::vector<std::string> mounts = Split(mounts_env, ':');
  ASSERT_GE(mounts.size(), 2u);
  const std::string store = store_env;
  const std::string sysop_dir = mounts[0];  // the sysop's shell is on machine A
  const int per_mount = EnvNumber("VELLORA_CLUSTER_NODES", 8);
  const int spins = EnvNumber("VELLORA_CLUSTER_SPINS", 10);

  TempDir drops;  // each node's configuration, drop file and log stay on its own machine
  std::vector<std::unique_ptr<Seat>> seats;
  auto add = [&](size_t mount, const std::string& name, Role role) {
    auto seat = std::make_unique<Seat>();
    seat->name = name;
    seat->mount = mount;
    seat->role = role;
    seat->number = static_cast<int>(seats.size()) + 1;
    seats.push_back(std::move(seat));
  };
  for (size_t m = 0; m < mounts.size(); ++m)
    for (int i = 0; i < per_mount; ++i) add(m, "Mount " + MountName(m) + " Caller " + std::to_string(i + 1), Role::kPlayer);
  // Two more on machine B that never spin: one is killed outright during the play, one stays in
  // the door after everyone else has left.
  add(1, "Mount B Killed", Role::kKilled);
  add(1, "Mount B Stays", Role::kStays);
  for (auto& s : seats) {
    s->node = std::make_unique<Node>();
    s->node->drop = drops.path() + "/node" + std::to_string(s->number);
    s->log = s->node->drop + "/vellora.log";
    std::string error;
    ASSERT_TRUE(s->node->Start(mounts[s->mount], "GAP", "DOOR.SYS", nodes::DoorSys(s->name, s->number),
                               {"--seed=" + std::to_string(700 + s->number), "--log=" + s->log}, &error))
        << error;
  }

  // Every caller enters the machine, then the players wait for the word to spin.
  std::atomic<int> arrived{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> players, others;
  for (auto& sp : seats) {
    Seat& s = *sp;
    (s.role == Role::kPlayer ? players : others).emplace_back([&s, &arrived, &go, spins] {
      s.entered = s.node->EnterMachine(10);
      if (!s.entered) s.played.where = "machine";
      ++arrived;
      if (!s.entered || s.role != Role::kPlayer) return;
      while (!go) s.node->ReadFor(10);
      s.played = nodes::SpinAndLeave(*s.node, spins);
    });
  }
  const int64_t arrival_deadline = NowMs() + 4 * nodes::kPatienceMs;
  while (arrived < static_cast<int>(seats.size()) && NowMs() < arrival_deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (std::thread& t : others) t.join();
  Seat* killed = nullptr;
  Seat* stays = nullptr;
  for (auto& s : seats) {
    EXPECT_TRUE(s->entered) << s->name << " never reached the machine";
    if (s->role == Role::kKilled) killed = s.get();
    if (s->role == Role::kStays) stays = s.get();
  }

  // Everyone in: machine A's --who lists the nodes of both machines, and a new season is refused.
  const ToolRun all_in = Tool(sysop_dir, {"--who"});
  EXPECT_EQ(all_in.code, 0) << all_in.out;
  int listed = 0;
  for (auto& s : seats) {
    if (!s->entered) continue;
    const bool shown = all_in.out.find(WhoLine(s->number, s->name)) != std::string::npos;
    EXPECT_TRUE(shown) << s->name << " (machine " << MountName(s->mount) << ") not listed on machine A:\n" << all_in.out;
    listed += shown;
  }
  const ToolRun season_refused = Tool(sysop_dir, {"--new-season"});
  EXPECT_EQ(season_refused.code, 1) << season_refused.out;
  EXPECT_NE(season_refused.out.find("not while callers play ("), std::string::npos) << season_refused.out;
  EXPECT_NE(season_refused.out.find("Mount B Stays on node " + std::to_string(stays->number)), std::string::npos)
      << season_refused.out;

  // The play: machine A's sysop keeps giving machine B's players cash, $1 to $7 a call.
  go = true;
  std::atomic<bool> playing{true};
  std::atomic<int> calls{0}, failed{0};
  std::vector<Seat*> edited;
  for (auto& s : seats)
    if (s->role == Role::kPlayer && s->mount == 1 && s->entered) edited.push_back(s.get());
  std::vector<std::thread> editors;
  for (int e = 0; e < 2 && !edited.empty(); ++e)
    editors.emplace_back([&, e] {
      for (int k = e; playing; k += 2) {
        Seat& s = *edited[static_cast<size_t>(k) % edited.size()];
        const int dollars = 1 + k % 7;
        const ToolRun run = Tool(sysop_dir, {"--player", s.name, "cash=+" + std::to_string(dollars)});
        ++calls;
        if (run.code == 0) {
          s.edited += dollars;
        } else {
          ++failed;
          ADD_FAILURE() << s.name << ": " << run.out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));  // spread over the play
      }
    });

  // Meanwhile machine B's killed node: gone from machine A's list once its process is.
  int64_t gone_ms = -1, reaped_ms = -1;
  int who_calls = 0;
  std::string after_kill;
  if (killed->entered) {
    const int64_t kill_at = NowMs();
    killed->node->door.Kill(SIGKILL);
    EXPECT_EQ(killed->node->WaitExit(), 128 + SIGKILL);
    reaped_ms = NowMs() - kill_at;
    const std::string line = WhoLine(killed->number, killed->name);
    while (NowMs() - kill_at < 10000) {
      const int64_t asked_at = NowMs();
      const ToolRun who = Tool(sysop_dir, {"--who"});
      ++who_calls;
      EXPECT_EQ(who.code, 0) << who.out;
      if (who.code == 0 && who.out.find(line) == std::string::npos) {
        gone_ms = asked_at - kill_at;
        after_kill = who.out;
        break;
      }
    }
    EXPECT_GE(gone_ms, 0) << "the killed node is still listed 10 s after its kill -9";
    EXPECT_LE(gone_ms, 1000) << "the killed node was listed for " << gone_ms << " ms after its kill -9";
    // The others are still in: the list is not merely empty.
    EXPECT_NE(after_kill.find(WhoLine(stays->number, stays->name)), std::string::npos) << after_kill;
  }

  for (std::thread& t : players) t.join();
  playing = false;
  for (std::thread& t : editors) t.join();

  // Only machine B's last node is in: machine A's new season is still refused, naming it alone.
  const ToolRun season_b_only = Tool(sysop_dir, {"--new-season"});
  EXPECT_EQ(season_b_only.code, 1) << season_b_only.out;
  EXPECT_NE(season_b_only.out.find("(Mount B Stays on node " + std::to_string(stays->number) + ")"), std::string::npos)
      << season_b_only.out;
  EXPECT_FALSE(SeasonCopyMade(store)) << "a refused new season made its copy";
  if (stays->entered) {
    stays->played.cash = stays->node->ScreenCash();
    stays->played.code = stays->node->Leave();
    stays->played.ok = stays->played.code.has_value();
  }
  const ToolRun nobody = Tool(sysop_dir, {"--who"});
  EXPECT_EQ(nobody.out, "Nobody is playing\n");

  // A node that stopped is reported, and the books are still checked with what the others did, so a
  // run shows every way in which a file system's settings lose writes.
  std::vector<Played> played;
  for (auto& s : seats) {
    if (s->role == Role::kKilled) continue;
    EXPECT_TRUE(s->played.ok) << s->name << " stopped at " << s->played.where << "; its sysop was told: "
                              << SysopMessages(s->node->door.Output());
    if (s->played.ok) {
      EXPECT_TRUE(s->played.code.has_value()) << s->name << " did not end";
      EXPECT_EQ(s->played.code.value_or(-1), 0) << s->name;
    }
    played.push_back(s->played);
  }
  const std::string stats = ReadFile(store + "/Stats.Dat");
  EXPECT_EQ(stats.size(), kGameStateSize) << "Stats.Dat is not whole";
  int rises = 0;
  if (stats.size() >= kGameStateSize) {
    const double jackpot = DecodeGameState(reinterpret_cast<const uint8_t*>(stats.data())).Jackpot;
    const double expected = ExpectedJackpot(played);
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
  double missing = 0;  // over B's callers: what the records lack of their spins and edits
  for (auto& s : seats) {
    EXPECT_EQ(cash[s->name].size(), 1u) << s->name << ": records kept for the caller";
    if (cash[s->name].size() != 1) continue;
    const double stored = cash[s->name][0];
    if (s->role == Role::kKilled) {
      EXPECT_DOUBLE_EQ(stored, 1000) << s->name << ": a new caller who never spun";
    } else if (s->edited == 0) {
      if (s->played.ok) {
        EXPECT_DOUBLE_EQ(stored, s->played.cash) << s->name << ": the record holds what the screen showed last";
      }
    } else {
      // The node's own count of what its spins won and lost, apart from anyone else's changes.
      const std::string left = LeftLine(ReadFile(s->log), s->name);
      EXPECT_NE(left, "") << s->name << ": no visit's end in " << s->log;
      const double spun = AmountAfter(left, "spins (");
      EXPECT_DOUBLE_EQ(stored, 1000 + spun + s->edited) << s->name << ": the record holds the spins and every edit; " << left;
      missing += 1000 + spun + s->edited - stored;
    }
  }
  EXPECT_GT(calls.load(), static_cast<int>(edited.size())) << "the edits did not race the spins";
  EXPECT_EQ(ReadFile(store + "/HighScor.Dat").size(), kHighScoreTableSize) << "HighScor.Dat is not whole";
  EXPECT_EQ(ReadFile(store + "/Hallfame.Dat").size(), kHallOfFameTableSize) << "Hallfame.Dat is not whole";
  for (const char* bulletin : {"SLOT_TOP.ANS", "BILLIONS.ANS"}) {
    const std::string text = ReadFile(store + "/" + bulletin);
    EXPECT_TRUE(text.size() > 100 && text.ends_with("\x1b[0m\x1b[255D\r\n")) << bulletin << " is not whole";
  }

  // With the door empty (the killed node's share of the gate gone with it), the season starts.
  const ToolRun season = Tool(sysop_dir, {"--new-season"});
  EXPECT_EQ(season.code, 0) << season.out;
  EXPECT_TRUE(SeasonCopyMade(store));
  EXPECT_EQ(ReadFile(store + "/Vellora.Dat").size(), 0u) << "the new season's player file";

  std::printf("machine A's --who listed %d of %zu nodes (%d on machine B)\n", listed, seats.size(),
              per_mount + 2);
  std::printf("node killed -9 on machine B: reaped after %lld ms, gone from machine A's --who after %lld ms (%d calls)\n",
              static_cast<long long>(reaped_ms), static_cast<long long>(gone_ms), who_calls);
  std::printf("edits from machine A to machine B's %zu callers: %d calls (%d failed), $%d given; their records lack $%.0f; %d rises\n",
              edited.size(), calls.load(), failed.load(), [&] {
                int given = 0;
                for (auto& s : seats) given += s->edited;
                return given;
              }(),
              missing, rises);
  std::printf("--new-season from machine A refused with all in and with only machine B's last node in\n");
}

}  // namespace
