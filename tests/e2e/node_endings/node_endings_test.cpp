// How a real node ends when its caller hangs up, when it is signalled wherever it waits, and what
// it has stored by then.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <string>

#include "game/outcomes.h"
#include "game/random.h"
#include "platform/files.h"
#include "records/game_state_record.h"
#include "records/player_record.h"
#include "tests/e2e/nodes/node_harness.h"
#include "tests/support/test_visit.h"

namespace {

using nodes::Node;
using nodes::NowMs;
using nodes::OneNode;
using nodes::ReadFile;

// A seed whose first spin draws a number that `wanted` accepts: the door seeds its generator afresh
// after the day's roll and draws nothing else before the first spin.
template <typename Wanted>
uint64_t SeedWhoseFirstDraw(Wanted wanted) {
  for (uint64_t seed = 1;; ++seed) {
    SeedGameRandom(TestVisit().random, seed);
    if (wanted(RandomBelow(TestVisit().random.engine, kDrawNumbers) + 1)) return seed;
  }
}

TEST(NodeEndings, ACallerWhoHangsUpAtTheJackpotScreenKeepsTheJackpot) {
  OneNode one;
  GameState state;
  state.Jackpot = 1000000;
  uint8_t bytes[kGameStateSize];
  ASSERT_TRUE(EncodeGameState(state, bytes));
  nodes::WriteFile(one.game.path() + "/Stats.Dat", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
  one.Start(SeedWhoseFirstDraw([](int draw) { return draw == 1000; }));
  ASSERT_TRUE(one.node.EnterMachine(10)) << one.node.vt.Render();
  one.node.Send("S");
  ASSERT_TRUE(one.node.ReadUntilTrue([&] { return one.node.JackpotShown(); })) << one.node.vt.Render();
  one.node.HangUp();
  const auto code = one.node.WaitExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_DOUBLE_EQ(one.Stored().Cash, 1000 + 1050000) << "the jackpot with this spin's rise, the bet not taken";
  EXPECT_DOUBLE_EQ(one.StoredJackpot(), 50000) << "taken, so nobody can win it again";
}

TEST(NodeEndings, AHangUpDuringAWinsLightsIsNoticedWithinASecond) {
  OneNode one;
  one.Start(SeedWhoseFirstDraw([](int draw) { return draw != 1000 && OutcomeOfDraw(draw) != nullptr; }));
  ASSERT_TRUE(one.node.EnterMachine(10)) << one.node.vt.Render();
  one.node.Clear();
  one.node.Send("S");
  // The lights run across row 2 in red once the reels have stopped.
  const auto lights_on = [&] {
    for (int col = 1; col <= 80; ++col)
      if (one.node.vt.At(col, 2).fg == 4) return true;
    return false;
  };
  ASSERT_TRUE(one.node.ReadUntilTrue(lights_on)) << one.node.vt.Render();
  one.node.ReadFor(100);
  const int64_t hung_up = NowMs();
  one.node.HangUp();
  const auto code = one.node.WaitExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_LT(NowMs() - hung_up, 2000) << "the light show ran on to its end";
  EXPECT_GT(one.Stored().Cash, 1000) << "the win was stored before its lights";
}

// Waits until the door has filled its line and stopped: what the caller has not read stays put.
bool LineFull(Node& node) {
  int last = -1;
  const int64_t end = NowMs() + nodes::kPatienceMs;
  while (NowMs() < end) {
    node.door.ReadFor(300);
    int queued = 0;
    ::ioctl(node.fd, FIONREAD, &queued);
    if (queued > 0 && queued == last) return true;
    last = queued;
  }
  return false;
}

TEST(NodeEndings, SigtermEndsADoorWhoseCallerStoppedReadingWithinTheGoodbyesBound) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    OneNode one;
    one.Start(1, 4096);
    ASSERT_TRUE(LineFull(one.node));
    const int64_t sent = NowMs();
    one.node.door.Kill(sig);
    std::optional<int> code;
    while (!(code = one.node.door.WaitExit(20)) && NowMs() - sent < nodes::kPatienceMs) {
    }
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0);
    // The goodbye and its pause are bounded to about two seconds; the rest is margin for a loaded machine.
    EXPECT_LT(NowMs() - sent, 4000);
  }
}

}  // namespace
