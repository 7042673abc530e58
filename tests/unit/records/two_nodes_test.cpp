// Two nodes on one directory, each with a stream of new callers at the same moment.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include <gtest/gtest.h>

#include "records/player_file.h"
#include "tests/unit/records/records_test_util.h"

namespace {

constexpr int kCallersPerNode = 200;
constexpr int kDeadlineMs = 60000;

struct Node {
  pid_t pid = -1;
  int done_fd = -1;  // reaches end of file when the node has finished (or died)
};

// A child that waits for `go` to close, then brings in its callers one visit at a time.
Node StartNode(const std::string& dir, const std::string& prefix, const int go[2]) {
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
      for (int i = 0; i < kCallersPerNode; ++i) {
        ResetGameRecords();
        gRecords.DataDir = dir;
        if (FindOrCreatePlayer(prefix + std::to_string(i)) != FindResult::kCreated) code = 2;
        PlayerDailyRefresh("07/04/93");  // a write of the caller's record, as a visit does
      }
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  ::close(done[1]);
  return {pid, done[0]};
}

TEST_F(RecordsTest, TwoNodesCreatingCallersAtOnceLoseNothing) {
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  Node a = StartNode(dir.path(), "Alpha Caller ", go);
  Node b = StartNode(dir.path(), "Beta Caller ", go);
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  ::close(go[0]);
  ::close(go[1]);  // both start now

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  pollfd fds[2] = {{a.done_fd, POLLIN, 0}, {b.done_fd, POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (auto& f : fds) {
      if (f.fd >= 0 && (f.revents & (POLLIN | POLLHUP))) {
        ::close(f.fd);
        f.fd = -1;
        --open_fds;
      }
    }
  }
  int status_a = 0, status_b = 0;
  if (open_fds > 0) {
    ::kill(a.pid, SIGKILL);
    ::kill(b.pid, SIGKILL);
  }
  ::waitpid(a.pid, &status_a, 0);
  ::waitpid(b.pid, &status_b, 0);
  ASSERT_EQ(open_fds, 0) << "the nodes did not finish in time";
  EXPECT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0) << status_a;
  EXPECT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 0) << status_b;

  ASSERT_EQ(dir.Read("Vellora.Dat").size(), 2u * kCallersPerNode * kPlayerRecordSize);
  ASSERT_EQ(CountPlayers(), 2 * kCallersPerNode);
  std::set<std::string> names;
  for (int16_t n = 1; n <= gRecords.PlayerCount; ++n) {
    PlayerRecord r;
    ReadPlayer(n, &r);
    EXPECT_EQ(r.RecordNo, n - 1);
    EXPECT_EQ(r.LastPlayed, "07/04/93");
    names.insert(r.Name);
  }
  EXPECT_EQ(names.size(), 2u * kCallersPerNode);
  EXPECT_EQ(names.count("Alpha Caller 199"), 1u);
  EXPECT_EQ(names.count("Beta Caller 0"), 1u);
}

}  // namespace
