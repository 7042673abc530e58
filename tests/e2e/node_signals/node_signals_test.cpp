// The ending of a real node begins at once on SIGTERM, SIGHUP or SIGINT wherever it waits, and what
// was not yet decided is not half stored.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/files.h"
#include "tests/e2e/nodes/node_harness.h"

namespace {

using nodes::NowMs;
using nodes::OneNode;

// The ending begins at once wherever the door waits: at a key, inside a delay (the reels), and
// inside a lock wait (another node holds Stats.Dat).
TEST(NodeSignals, SignalsStartTheEndingAtOnceWhereverTheDoorWaits) {
  enum class Where { kKey, kDelay, kLock };
  const struct {
    Where where;
    int sig;
  } cases[] = {{Where::kKey, SIGHUP}, {Where::kDelay, SIGINT}, {Where::kLock, SIGTERM}, {Where::kLock, SIGHUP}};
  for (const auto& c : cases) {
    const Where where = c.where;
    const int sig = c.sig;
    {
      SCOPED_TRACE(testing::Message() << "where " << static_cast<int>(where) << " signal " << sig);
      OneNode one;
      one.Start(5);
      ASSERT_TRUE(one.node.EnterMachine(10)) << one.node.vt.Render();
      const PlayerRecord before = one.Stored();
      const double jackpot_before = one.StoredJackpot();
      FileHandle stats;
      FileLock held;
      if (where == Where::kLock) {
        ASSERT_EQ(OpenFile(one.game.path() + "/Stats.Dat", OpenMode::kReadWrite, &stats), 0);
        ASSERT_EQ(LockFile(stats, LockKind::kExclusive, &held), 0);
      }
      if (where != Where::kKey) {
        one.node.Clear();
        one.node.Send("S");
        ASSERT_TRUE(one.node.ReadUntil("Spin"));
        // The reels blank for 1.5 s before the spin's store: inside that delay, or past it at the lock.
        one.node.ReadFor(where == Where::kLock ? 2500 : 300);
      }
      one.node.Clear();
      const int64_t sent = NowMs();
      one.node.door.Kill(sig);
      ASSERT_TRUE(one.node.ReadUntil("Thanks for playing Vellora!")) << one.node.vt.Render();
      // 100 ms on an idle machine; the margin is for a loaded one.
      EXPECT_LT(NowMs() - sent, 1000) << "the ending started late";
      const auto code = one.node.WaitExit();
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(*code, 0);
      held.Release();
      if (where != Where::kDelay) {
        // Nothing was decided: nothing is lost and nothing is half stored.
        EXPECT_DOUBLE_EQ(one.Stored().Cash, before.Cash);
        EXPECT_DOUBLE_EQ(one.StoredJackpot(), jackpot_before);
      }
    }
  }
}

}  // namespace
