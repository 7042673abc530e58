// The sysop's commands run as a sysop runs them, beside real nodes on one game directory: who is in
// the door as nodes quit, hang up and are killed, and the log of their visits; the bulletins as the
// game writes them; edits racing eight nodes, with every spin and every edit kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "records/player_record.h"
#include "tests/e2e/nodes/node_harness.h"
#include "tests/e2e/sysop_tools/tool_run.h"

namespace {

using nodes::Name;
using nodes::Node;
using nodes::Played;
using nodes::ReadFile;
using sysop_tools::AmountAfter;
using sysop_tools::LeftLine;
using sysop_tools::Tool;
using sysop_tools::ToolRun;

std::vector<std::string> WhoNames(const std::string& dir) {
  const ToolRun who = Tool(dir, {"--who"});
  EXPECT_EQ(who.code, 0) << who.out;
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i)
    if (who.out.find(Name(i)) != std::string::npos) names.push_back(Name(i));
  return names;
}

int MinutesUsed(const std::string& line) {
  const size_t at = line.find(" minutes used");
  const size_t one = line.find(" minute used");
  const size_t end = at != std::string::npos ? at : one;
  if (end == std::string::npos) return -1;
  const size_t start = line.rfind(' ', end - 1) + 1;
  return std::stoi(line.substr(start, end - start));
}

void ExpectToolBulletinsAsTheGames(const std::string& dir) {
  const std::string top = ReadFile(dir + "/SLOT_TOP.ANS");
  const std::string club = ReadFile(dir + "/BILLIONS.ANS");
  ASSERT_NE(top.find("Node Caller A"), std::string::npos);
  std::remove((dir + "/SLOT_TOP.ANS").c_str());
  std::remove((dir + "/BILLIONS.ANS").c_str());
  std::remove((dir + "/HighScor.Dat").c_str());
  const ToolRun run = Tool(dir, {"--bulletins"});
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(ReadFile(dir + "/SLOT_TOP.ANS"), top);
  EXPECT_EQ(ReadFile(dir + "/BILLIONS.ANS"), club);
}

struct Board {
  TempDir game;
  std::vector<std::unique_ptr<Node>> nodes;
  std::string log() const { return ReadFile(game.path() + "/vellora.log"); }

  Node& Start(int i, int node_number, uint64_t seed) {
    nodes.push_back(std::make_unique<Node>());
    Node& n = *nodes.back();
    n.drop = game.path() + "/node" + std::to_string(nodes.size());
    std::string error;
    EXPECT_TRUE(n.Start(game.path(), "GAP", "DOOR.SYS", nodes::DoorSys(Name(i), node_number),
                        {"--seed=" + std::to_string(seed), "--log=" + game.path() + "/vellora.log"}, &error))
        << error;
    return n;
  }
};

TEST(SysopTools, WhoIsPlayingForgetsNodesThatQuitHangUpOrAreKilledAndTheLogTellsEachVisit) {
  Board board;
  for (int i = 0; i < 4; ++i) {
    Node& n = board.Start(i, i + 1, 300 + i);
    ASSERT_TRUE(n.EnterMachine(10)) << n.vt.Render();
  }
  ASSERT_TRUE(board.nodes[0]->Spin().has_value());
  EXPECT_EQ(WhoNames(board.game.path()), (std::vector<std::string>{Name(0), Name(1), Name(2), Name(3)}));
  board.nodes[3]->door.Kill(SIGTERM);
  EXPECT_EQ(board.nodes[3]->WaitExit(), 0);
  const ToolRun who = Tool(board.game.path(), {"--who"});
  EXPECT_NE(who.out.find("   2  Node Caller B"), std::string::npos) << who.out;

  EXPECT_EQ(board.nodes[0]->Leave(), 0);
  EXPECT_EQ(WhoNames(board.game.path()), (std::vector<std::string>{Name(1), Name(2)}));
  // Its Q wrote the bulletins; the tool writes the same bytes from the same files (nobody has spun since).
  ExpectToolBulletinsAsTheGames(board.game.path());

  board.nodes[1]->HangUp();
  EXPECT_EQ(board.nodes[1]->WaitExit(), 0);
  EXPECT_EQ(WhoNames(board.game.path()), (std::vector<std::string>{Name(2)}));

  board.nodes[2]->door.Kill(SIGKILL);
  EXPECT_EQ(board.nodes[2]->WaitExit(), 128 + SIGKILL);
  EXPECT_EQ(Tool(board.game.path(), {"--who"}).out, "Nobody is playing\n");

  std::string log = board.log();
  EXPECT_NE(log.find("node 1: Entered: Node Caller A, cash $1,000, 30 minutes left today\n"), std::string::npos) << log;
  EXPECT_NE(LeftLine(log, Name(0)).find("quit; 1 spin ("), std::string::npos) << log;
  // Only whole minutes are charged, and a loaded machine may take one to get here.
  const std::string hung_up = LeftLine(log, Name(1));
  EXPECT_NE(hung_up.find("hang-up; 0 spins (+$0); cash $1,000 -> $1,000; "), std::string::npos) << log;
  const int used = MinutesUsed(hung_up);
  EXPECT_TRUE(used >= 0 && used <= 1) << hung_up;
  EXPECT_NE(hung_up.find(", " + std::to_string(30 - used) + " left"), std::string::npos) << hung_up;
  EXPECT_NE(log.find("node 3: Entered: Node Caller C"), std::string::npos);
  EXPECT_EQ(LeftLine(log, Name(2)), "") << "a node killed outright says nothing";
  EXPECT_NE(LeftLine(log, Name(3)).find("Node Caller D, signal SIGTERM; 0 spins"), std::string::npos) << log;

  // The killed node's next start tells the sysop how its last visit ended.
  Node& again = board.Start(4, 3, 310);
  ASSERT_TRUE(again.EnterMachine(10));
  log = board.log();
  EXPECT_NE(log.find("node 3: Node 3's last visit (Node Caller C, since "), std::string::npos) << log;
  EXPECT_NE(log.find(") ended without a word: the door was killed or its machine stopped\n"), std::string::npos);
  EXPECT_EQ(again.Leave(), 0);
}

// Eight nodes spin while two sysop shells keep changing their callers' cash and minutes: each record ends with the new player's 1,000, what its node's spins won and lost (the log's
// count, made from the spins alone), and every edit; its minutes with 30, less those used, plus every
// edit; and the jackpot holds every spin's rise.
TEST(SysopTools, EditsRacingEightNodesAreAllKeptWithEverySpin) {
  constexpr int kNodes = 8;
  constexpr int kSpins = 3;
  Board board;
  for (int i = 0; i < kNodes; ++i) board.Start(i, i + 1, 400 + i);
  std::atomic<bool> playing{true};
  std::vector<std::atomic<int>> edits(kNodes);
  std::atomic<int> calls{0};
  std::vector<std::thread> editors;
  for (int e = 0; e < 2; ++e) {
    editors.emplace_back([&, e] {
      for (int k = e; playing; ++k) {
        const int i = k % kNodes;
        const ToolRun run = Tool(board.game.path(), {"--player", Name(i), "cash=+1", "minutes=+1"});
        ++calls;
        if (run.code == 0) ++edits[i];
        else EXPECT_NE(run.out.find("no player matches"), std::string::npos) << run.out;  // not yet arrived
        // Paced to spread some thousand calls over the whole play, not to load the machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
      }
    });
  }
  std::vector<Played> played(kNodes);
  std::vector<std::thread> threads;
  for (int i = 0; i < kNodes; ++i)
    threads.emplace_back([&, i] { played[i] = nodes::PlayAndLeave(*board.nodes[i], kSpins); });
  for (std::thread& t : threads) t.join();
  playing = false;
  for (std::thread& t : editors) t.join();

  for (int i = 0; i < kNodes; ++i) {
    ASSERT_TRUE(played[i].ok) << Name(i) << " stopped at " << played[i].where << "\n" << board.nodes[i]->vt.Render();
    EXPECT_EQ(played[i].code, 0);
  }
  EXPECT_DOUBLE_EQ(nodes::State(board.game.path()).Jackpot, nodes::ExpectedJackpot(played));
  const std::string log = board.log();
  std::map<std::string, PlayerRecord> stored;
  for (const PlayerRecord& r : nodes::Players(board.game.path())) EXPECT_TRUE(stored.emplace(r.Name, r).second);
  int kept = 0;
  for (int i = 0; i < kNodes; ++i) {
    SCOPED_TRACE(Name(i));
    const std::string left = LeftLine(log, Name(i));
    ASSERT_NE(left, "") << log;
    ASSERT_EQ(stored.count(Name(i)), 1u);
    const PlayerRecord& r = stored[Name(i)];
    EXPECT_DOUBLE_EQ(r.Cash, 1000 + AmountAfter(left, "spins (") + edits[i]) << left;
    EXPECT_EQ(r.MinutesLeft, 30 - MinutesUsed(left) + edits[i]) << left;
    kept += edits[i];
  }
  EXPECT_GT(kept, kNodes) << "the edits raced the spins: " << calls << " calls";
  std::printf("%d edit calls, %d kept\n", calls.load(), kept);
}

}  // namespace
