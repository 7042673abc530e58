// Two nodes on one directory, each with a stream of new callers at the same moment.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/files.h"
#include "records/data_files.h"
#include "records/game_state.h"
#include "records/hall_of_fame.h"
#include "records/high_scores.h"
#include "records/player_file.h"
#include "tests/unit/records/records_test_util.h"

namespace {

constexpr int kCallersPerNode = 200;
constexpr int kDeadlineMs = 60000;

struct Node {
  pid_t pid = -1;
  int done_fd = -1;  // reaches end of file when the node has finished (or died)
};

// A child that waits for `go` to close, then runs `body`; its exit code is what body returns (3 when
// it threw: a fatal file error or the door ending).
template <typename Body>
Node StartNode(const int go[2], Body body) {
  int done[2];
  if (::pipe(done) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(done[0]);
    ::close(go[1]);
    char c;
    while (::read(go[0], &c, 1) > 0) {
    }
    int code = 0;
    try {
      code = body();
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  ::close(done[1]);
  return {pid, done[0]};
}

// Opens the gate, waits (bounded) for every node and returns their exit statuses; -1 for a node that
// had to be killed.
std::vector<int> RunNodes(int go[2], std::vector<Node> nodes) {
  ::close(go[0]);
  ::close(go[1]);  // all start now
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  std::vector<pollfd> fds;
  for (const Node& n : nodes) fds.push_back({n.done_fd, POLLIN, 0});
  size_t open_fds = fds.size();
  while (open_fds > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) continue;
    for (auto& f : fds) {
      if (f.fd >= 0 && (f.revents & (POLLIN | POLLHUP))) {
        ::close(f.fd);
        f.fd = -1;
        --open_fds;
      }
    }
  }
  std::vector<int> statuses;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (fds[i].fd >= 0) {
      ::kill(nodes[i].pid, SIGKILL);
      ::close(fds[i].fd);
    }
    int status = 0;
    ::waitpid(nodes[i].pid, &status, 0);
    statuses.push_back(fds[i].fd >= 0 ? -1 : status);
  }
  return statuses;
}

void ExpectAllExitedZero(const std::vector<int>& statuses) {
  for (size_t i = 0; i < statuses.size(); ++i) {
    ASSERT_NE(statuses[i], -1) << "node " << i << " did not finish in time";
    EXPECT_TRUE(WIFEXITED(statuses[i]) && WEXITSTATUS(statuses[i]) == 0) << "node " << i << ": " << statuses[i];
  }
}

TEST_F(RecordsTest, TwoNodesCreatingCallersAtOnceLoseNothing) {
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  auto callers = [this](const std::string& prefix) {
    return [this, prefix] {
      int code = 0;
      for (int i = 0; i < kCallersPerNode; ++i) {
        records = GameRecords{};
        SetDataDir(dir.path());
        if (FindCallerRecord(prefix + std::to_string(i)).outcome != FindResult::kCreated) code = 2;
        if (PlayerDailyRefresh(records, "07/04/93").error) code = 3;  // a write of the caller's record, as a visit does
      }
      return code;
    };
  };
  Node a = StartNode(go, callers("Alpha Caller "));
  Node b = StartNode(go, callers("Beta Caller "));
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  ExpectAllExitedZero(RunNodes(go, {a, b}));

  ASSERT_EQ(dir.Read("Vellora.Dat").size(), 2u * kCallersPerNode * kPlayerRecordSize);
  const int16_t count = CountPlayers().count;
  ASSERT_EQ(count, 2 * kCallersPerNode);
  std::set<std::string> names;
  for (int16_t n = 1; n <= count; ++n) {
    PlayerRecord r;
    ASSERT_FALSE(ReadPlayer(n, &r));
    EXPECT_EQ(r.RecordNo, n - 1);
    EXPECT_EQ(r.LastPlayed, "07/04/93");
    names.insert(r.Name);
  }
  EXPECT_EQ(names.size(), 2u * kCallersPerNode);
  EXPECT_EQ(names.count("Alpha Caller 199"), 1u);
  EXPECT_EQ(names.count("Beta Caller 0"), 1u);
}

// Nodes starting at the same moment on a directory without Stats.Dat, Hallfame.Dat and
// HighScor.Dat: whichever creates a file, the others must never find it half made (empty), which
// would stop a door as if the file were damaged. Each round is a fresh directory.
TEST_F(RecordsTest, NodesStartingAtOnceNeverSeeAFileHalfMade) {
  constexpr int kNodes = 4;
  constexpr int kRounds = 300;
  for (int r = 0; r < kRounds; ++r) ASSERT_EQ(::mkdir((dir.path() + "/r" + std::to_string(r)).c_str(), 0777), 0);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<Node> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(StartNode(go, [this] {
      for (int r = 0; r < kRounds; ++r) {
        records = GameRecords{};
        SetDataDir(dir.path() + "/r" + std::to_string(r));
        KeepLoadedGameState(LoadGameState(), records);
        LoadHallOfFame(records);
        LoadHighScores(records);
        if (records.StateFileUnusable || records.HallFileUnusable) return 4;
        if (records.State != GameState{} || records.HallOfFame != BuiltInHallOfFame() ||
            records.HighScores != BuiltInHighScores())
          return 5;
      }
      return 0;
    }));
    ASSERT_GT(nodes.back().pid, 0);
  }
  ExpectAllExitedZero(RunNodes(go, nodes));
  for (int r = 0; r < kRounds; ++r) {
    const std::string sub = "r" + std::to_string(r) + "/";
    EXPECT_EQ(dir.Read(sub + "Stats.Dat").size(), kGameStateSize);
    EXPECT_EQ(dir.Read(sub + "Hallfame.Dat").size(), kHallOfFameTableSize);
    EXPECT_EQ(dir.Read(sub + "HighScor.Dat").size(), kHighScoreTableSize);
  }
}

// A club win on one node deletes HighScor.Dat and makes it afresh while another node starts: the
// starting node finds the file or finds it missing, never a fatal error in between.
TEST_F(RecordsTest, HighScoresReloadedWhileAnotherNodeRemakesThem) {
  constexpr int kRounds = 3000;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  auto node = [this](bool remakes) {
    return [this, remakes] {
      for (int r = 0; r < kRounds; ++r) {
        records = GameRecords{};
        SetDataDir(dir.path());
        if (remakes) RemoveFile(dir.path() + "/HighScor.Dat");
        LoadHighScores(records);
        if (records.HighScores != BuiltInHighScores()) return 5;
      }
      return 0;
    };
  };
  Node winner = StartNode(go, node(true));
  Node starter = StartNode(go, node(false));
  ASSERT_GT(winner.pid, 0);
  ASSERT_GT(starter.pid, 0);
  ExpectAllExitedZero(RunNodes(go, {winner, starter}));
}

// Eight nodes change Stats.Dat at once: spins add their rise, one node takes the jackpot now and then
// (putting the start back), one sets two sysop fields. No change undoes another.
TEST_F(RecordsTest, NodesChangingStatsDatTogetherLoseNoChange) {
  constexpr int kNodes = 8;
  constexpr int kRises = 300;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<Node> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(StartNode(go, [this, n] {
      records = GameRecords{};
      SetDataDir(dir.path());
      double taken = 0;
      for (int i = 0; i < kRises; ++i) {
        if (ChangeGameState(records, [](GameState& s) { s.Jackpot += 50000; return true; }).error) return 6;
        if (n == 0 && i % 50 == 49) {
          ChangeGameState(records, [&taken](GameState& s) {
            taken += s.Jackpot - 50000;
            s.Jackpot = 50000;
            return true;
          });
        }
        if (n == 1 && i == kRises / 2) {
          ChangeGameState(records, [](GameState& s) { s.SecLevel = 7; return true; });
          ChangeGameState(records, [](GameState& s) { s.BetLimit = 1234; return true; });
        }
      }
      if (n == 0) dir.Write("taken", std::to_string(static_cast<int64_t>(taken)));
      return 0;
    }));
    ASSERT_GT(nodes.back().pid, 0);
  }
  ExpectAllExitedZero(RunNodes(go, nodes));
  KeepLoadedGameState(LoadGameState(), records);
  const double taken = std::stod(dir.Read("taken"));
  EXPECT_GT(taken, 0);
  EXPECT_DOUBLE_EQ(records.State.Jackpot, 50000.0 + 50000.0 * kNodes * kRises - taken);
  EXPECT_EQ(records.State.SecLevel, 7);
  EXPECT_EQ(records.State.BetLimit, 1234);
  EXPECT_EQ(dir.Read("Stats.Dat").size(), kGameStateSize);
}

// The first visit of a day on any node rolls it; the others, at the same moment, find it rolled.
TEST_F(RecordsTest, TheDaysRollRunsOnceWhicheverNodeComesFirst) {
  constexpr int kNodes = 8;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<Node> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(StartNode(go, [this, n] {
      records = GameRecords{};
      SetDataDir(dir.path());
      return DailyRoll(records, "07/04/93", [n](int32_t, int32_t) { return 100 + n; }) ? 10 + n : 0;
    }));
    ASSERT_GT(nodes.back().pid, 0);
  }
  std::vector<int> rolled;
  for (int status : RunNodes(go, nodes)) {
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) != 0) rolled.push_back(WEXITSTATUS(status) - 10);
  }
  ASSERT_EQ(rolled.size(), 1u);
  KeepLoadedGameState(LoadGameState(), records);
  EXPECT_EQ(records.State.LastDay, "07/04/93");
  EXPECT_EQ(records.State.BetLimit, (100 + rolled[0]) * 1000);
}

}  // namespace
