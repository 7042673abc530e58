// The serial driver on the simulated line: opening rules, the line's rate, the receive ring with
// XON/XOFF, gathered output, the send budget, and carrier.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/serial.h"
#include "door/startup.h"
#include "door/wait.h"
#include "tests/support/sim_platform.h"
#include "tests/support/test_visit.h"

namespace {

// Runs the serial driver against a simulated line and measures waits on the simulation's clock,
// VirtualMs. On the way out, SerialSendByte gathers bytes, SerialFlush offers them to the line,
// and SerialPoll, called from Wait, moves on what the line could not take at once. On the way in,
// CallerBytes schedules bytes, SerialPoll moves them into the ring and SerialReadByte takes them
// out. CountingSim wraps each line it opens in a CountingLine that counts writes and can lose the
// caller in the middle of one. Tests that loop over cases replace the driver first, since an open
// driver ignores another open.
constexpr char kXon = 17, kXoff = 19;
// How long the door's wait on the line may take to see a key.
constexpr int64_t kWaitSliceMsForTest = 100;

// Counts the writes that reach the simulated line: one per burst is the goal. With
// `*gone_on_write` set, a write is what finds the caller gone, as a broken pipe or a reset does.
class CountingLine : public Line {
 public:
  CountingLine(std::unique_ptr<Line> inner, int* writes, const bool* gone_on_write)
      : inner_(std::move(inner)), writes_(writes), gone_on_write_(gone_on_write) {}
  size_t ReadAvailable(uint8_t* buf, size_t max) override { return gone_ ? 0 : inner_->ReadAvailable(buf, max); }
  size_t Write(const uint8_t* data, size_t n, int timeout_ms) override {
    // Counted before anything else, so a write that fails is counted too.
    ++*writes_;
    // Once set, `gone_` stays set, even if the test clears its flag again: a caller who hung up
    // does not come back on the same line. It is set before the send, so the write that finds the
    // loss delivers nothing.
    if (*gone_on_write_) gone_ = true;
    return gone_ ? 0 : inner_->Write(data, n, timeout_ms);
  }
  bool Carrier() override { return !gone_ && inner_->Carrier(); }
  void SetParams(int32_t rate, int d, int p, int s) override { inner_->SetParams(rate, d, p, s); }
  int PollFd() const override { return inner_->PollFd(); }

 private:
  std::unique_ptr<Line> inner_;
  // Both pointers lead into the CountingSim that opened the line, so the line must not outlive it.
  int* writes_;
  const bool* gone_on_write_;
  bool gone_ = false;
};

class CountingSim : public SimPlatform {
 public:
  std::unique_ptr<Line> OpenLine(const LineSpec& spec, int com_port, std::string* error) override {
    // Counts attempts, refused ones included, so a test can tell "never asked" from "asked and
    // failed".
    ++opens;
    auto line = SimPlatform::OpenLine(spec, com_port, error);
    if (!line) return nullptr;
    return std::make_unique<CountingLine>(std::move(line), &writes, &gone_on_write);
  }
  int writes = 0;
  int opens = 0;
  bool gone_on_write = false;
};

class Serial : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&sim);
    FreshTestVisit();
    // A rate above zero is needed for any open: with 0 the driver stays closed even when a line is
    // given.
    TestDoor().caller.CallerBaud = 2400;
    TestDoor().caller.ComPort = 1;
  }
  void TearDown() override {
    // Two tests change this bound, so it is put back here for all.
    SerialSetQueueBound(TestDoor(), SIZE_MAX);
    // Done while `sim` is still alive and set as the platform, since a line the driver still held
    // would point into the counters of `sim`.
    TestDoor().serial = SerialDriver{};
    SetPlatform(nullptr);
  }
  void Send(const std::string& s) {
    for (char c : s) SerialSendByte(TestDoor(), static_cast<uint8_t>(c));
  }
  // Everything waiting in the ring, in order.
  std::string Drain() {
    // The loop asks SerialCharReady and does not look for 255, because 255 is the empty answer and
    // also a byte a caller can send.
    std::string got;
    while (SerialCharReady(TestDoor())) got += static_cast<char>(SerialReadByte(TestDoor()));
    return got;
  }
  // The door waiting `ms` (a pause of its own): its waits drain the queue as the line takes it.
  void Wait(int64_t ms) {
    const int64_t end = sim.VirtualMs() + ms;
    while (sim.VirtualMs() < end) {
      // Asks only for the time that remains, so a wait that comes back early does not stretch the
      // total. The poll after it is what moves queued bytes on.
      sim.WaitForLine(end - sim.VirtualMs(), SerialLine(TestDoor()));
      SerialPoll(TestDoor());
    }
  }
  // Hands the caller's bytes to the line now and moves them into the ring.
  void Arrive(const std::string& bytes) {
    sim.CallerBytes(bytes, 0);
    SerialPoll(TestDoor());
  }
  CountingSim sim;
};

TEST_F(Serial, OpensOnlyForPortsOneToFourUnlessALineIsGiven) {
  struct Case {
    int port;
    bool line_given;
    int32_t baud;
    bool opens;
  } cases[] = {
      {0, false, 2400, false}, {5, false, 2400, false}, {-1, false, 2400, false}, {1, false, 2400, true},
      {4, false, 2400, true},  {0, true, 2400, true},   {7, true, 2400, true},    {0, true, 0, false},
  };
  for (const Case& c : cases) {
    TestDoor().serial = SerialDriver{};
    sim.opens = 0;
    TestDoor().config.LineGiven = c.line_given;
    TestDoor().caller.CallerBaud = c.baud;
    SerialOpen(TestDoor(), c.port);
    EXPECT_EQ(SerialIsOpen(TestDoor()), c.opens) << "port " << c.port << " line given " << c.line_given;
    // Zero opens for a refused port: the driver decides by itself and does not even ask the
    // platform.
    EXPECT_EQ(sim.opens, c.opens ? 1 : 0);
    EXPECT_EQ(SerialLine(TestDoor()) != nullptr, c.opens);
  }
}

TEST_F(Serial, SecondOpenDoesNothingAndKeepsTheRing) {
  SerialOpen(TestDoor(), 1);
  Arrive("ab");
  // Asks for another port on purpose. Taking it would change Port, and a real open would empty the
  // ring, so both are checked below.
  SerialOpen(TestDoor(), 2);
  EXPECT_EQ(sim.opens, 1);
  EXPECT_EQ(SerialState(TestDoor()).Port, 1);
  EXPECT_EQ(Drain(), "ab");
}

TEST_F(Serial, ALineThatCannotOpenLeavesThePortClosedWithAReason) {
  sim.SetLineOpens(false);
  SerialOpen(TestDoor(), 1);
  EXPECT_FALSE(SerialIsOpen(TestDoor()));
  EXPECT_FALSE(SerialOpenError(TestDoor()).empty());
  EXPECT_FALSE(CarrierDetected(TestDoor()));
  // With no line open, sending and flushing must be harmless and leave nothing behind.
  SerialSendByte(TestDoor(), 'x');
  SerialFlush(TestDoor());
  EXPECT_EQ(sim.SentToCaller(), "");
}

TEST_F(Serial, TheLineRunsAtTheRateAsked) {
  SerialOpen(TestDoor(), 1);
  SerialSetParams(TestDoor(), 14400, 8, 0, 1);
  EXPECT_EQ(sim.LineRate(), 14400);
}

TEST_F(Serial, SetParamsDoesNothingUnlessOpen) {
  SerialSetParams(TestDoor(), 2400, 8, 0, 1);
  EXPECT_EQ(sim.LineRate(), 0);
}

TEST_F(Serial, CloseSendsWhatIsGatheredAndKeepsUnreadBytes) {
  SerialOpen(TestDoor(), 1);
  Arrive("q");
  Send("bye");
  DoorCloseLine(TestDoor());
  EXPECT_EQ(sim.SentToCaller(), "bye") << "gathered output goes out before the line closes";
  EXPECT_FALSE(SerialIsOpen(TestDoor()));
  EXPECT_EQ(SerialLine(TestDoor()), nullptr);
  EXPECT_FALSE(CarrierDetected(TestDoor()));
  EXPECT_EQ(Drain(), "q") << "only opening empties the ring";
  SerialClose(TestDoor());  // a second close does nothing
  EXPECT_FALSE(SerialIsOpen(TestDoor()));
}

TEST_F(Serial, XonAndXoffAreNeverStoredAndAnyOtherByteResumes) {
  SerialOpen(TestDoor(), 1);
  // Each row gives the bytes, what the ring holds after them and whether output is then paused. In
  // the fourth row `a` is stored, XOFF pauses, `b` is stored and also resumes, and the second XOFF
  // pauses again: "ab", paused.
  struct Case {
    std::string bytes;
    std::string stored;
    bool paused;
  } cases[] = {
      {{kXoff}, "", true},
      {{kXoff, 'a'}, "a", false},
      {{kXoff, kXon}, "", false},
      {{'a', kXoff, 'b', kXoff}, "ab", true},
      {{kXon, kXon, 'z'}, "z", false},
      {{kXoff, kXoff}, "", true},
      {{'\x00', '\xFF', '\x1b'}, std::string("\x00\xFF\x1b", 3), false},
  };
  for (const Case& c : cases) {
    Arrive(c.bytes);
    EXPECT_EQ(Drain(), c.stored);
    EXPECT_EQ(SerialState(TestDoor()).RemotePaused, c.paused);
    // Ends a pause the row left behind, so the next one starts running. XON is not stored, so the
    // ring stays empty.
    Arrive({kXon});
  }
}

TEST_F(Serial, ReadingAnEmptyRingGives255AndMovesNothing) {
  SerialOpen(TestDoor(), 1);
  Arrive("xy");
  // Two bytes in and out first, so the indices have left their starting place and a reset would
  // show.
  Drain();
  const uint16_t head = SerialState(TestDoor()).RingHead, tail = SerialState(TestDoor()).RingTail;
  EXPECT_FALSE(SerialCharReady(TestDoor()));
  EXPECT_EQ(SerialReadByte(TestDoor()), 255);
  EXPECT_EQ(SerialState(TestDoor()).RingHead, head);
  EXPECT_EQ(SerialState(TestDoor()).RingTail, tail);
}

TEST_F(Serial, AFullRingKeepsTheOldest1023BytesAndDropsTheNewest) {
  SerialOpen(TestDoor(), 1);
  std::string flood;
  for (int i = 0; i < 1500; ++i) flood += static_cast<char>('A' + i % 26);
  Arrive(flood);
  // The ring keeps 1023 bytes, one fewer than the 1024 positions its indices run over, so 477 of
  // the 1500 are lost. The flood is capital letters only, with no XON or XOFF among them.
  EXPECT_EQ(SerialState(TestDoor()).ReceiveDropped, 1500u - 1023u);
  // A byte that comes while the ring is full still ends a pause, and XOFF is still obeyed.
  Arrive({kXoff});
  EXPECT_TRUE(SerialState(TestDoor()).RemotePaused);
  Arrive("!");
  EXPECT_FALSE(SerialState(TestDoor()).RemotePaused);
  // The `!` ended the pause but found no room, so it is missing here.
  EXPECT_EQ(Drain(), flood.substr(0, 1023));
  Arrive("after");
  EXPECT_EQ(Drain(), "after") << "room again once read";
}

TEST_F(Serial, RingIndicesWrapAround) {
  SerialOpen(TestDoor(), 1);
  std::string all_in, all_out;
  for (int round = 0; round < 7; ++round) {
    std::string chunk;
    // The alphabet runs on across chunk borders, so a byte lost or moved at the wrap shows up in
    // the comparison.
    for (int i = 0; i < 300; ++i) chunk += static_cast<char>('a' + (round * 300 + i) % 26);
    all_in += chunk;
    Arrive(chunk);
    all_out += Drain();
    EXPECT_LT(SerialState(TestDoor()).RingHead, 1024);
  }
  EXPECT_EQ(all_out, all_in);
  // 2100 bytes pass the end of the 1024 positions twice: 2100 - 2048 leaves the head at 52.
  EXPECT_EQ(SerialState(TestDoor()).RingHead, (7 * 300) % 1024);
}

TEST_F(Serial, OutputIsGatheredAndWrittenOncePerBurst) {
  SerialOpen(TestDoor(), 1);
  Send("\x1b[2J");
  Send("Hello, caller");
  EXPECT_EQ(sim.SentToCaller(), "") << "nothing goes out before the flush";
  SerialFlush(TestDoor());
  EXPECT_EQ(sim.SentToCaller(), "\x1b[2JHello, caller");
  EXPECT_EQ(sim.writes, 1);
  SerialFlush(TestDoor());
  EXPECT_EQ(sim.writes, 1) << "an empty flush writes nothing";
}

TEST_F(Serial, AVeryLongBurstIsWrittenInOrderInLargePieces) {
  SerialOpen(TestDoor(), 1);
  std::string big;
  for (int i = 0; i < 40000; ++i) big += static_cast<char>('0' + i % 10);
  Send(big);
  SerialFlush(TestDoor());
  EXPECT_EQ(sim.SentToCaller(), big);
  // 40000 bytes in three writes or fewer is more than 13,000 bytes a write on average.
  EXPECT_LE(sim.writes, 3);
}

TEST_F(Serial, XoffHoldsTheQueueWithoutHoldingTheDoor) {
  struct Case {
    const char* what;
    bool xoff_before_send;     // already in the ring, or arriving just before the flush
    std::string resume;        // what the caller sends to let output go
    int64_t resume_ms;
    std::string stored;
  } cases[] = {
      {"any byte resumes and is the caller's key", true, "k", 5000, "k"},
      {"XON resumes and is no key", true, {kXon}, 700, ""},
      {"an XOFF just before the flush holds it too", false, "x", 2000, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor().serial = SerialDriver{};
    sim.ClearSent();
    SerialOpen(TestDoor(), 1);
    if (c.xoff_before_send) Arrive({kXoff});
    Send("held");
    // Scheduled but not polled: the XOFF is still on the line when the flush begins, so the flush
    // must read before it sends.
    if (!c.xoff_before_send) sim.CallerBytes(std::string(1, kXoff), 0);
    sim.CallerBytes(c.resume, c.resume_ms);
    const int64_t t0 = sim.VirtualMs();
    SerialFlush(TestDoor());
    EXPECT_EQ(sim.VirtualMs(), t0) << "the flush does not wait for the caller";
    EXPECT_EQ(sim.SentToCaller(), "");
    // Stops 100 ms short of the resume and then goes 100 ms past it. For the first row that is
    // 4900 ms, still held, and 5100 ms, sent.
    Wait(c.resume_ms - 100);
    EXPECT_EQ(sim.SentToCaller(), "") << "still held";
    Wait(200);
    EXPECT_EQ(sim.SentToCaller(), "held") << "sent once the caller resumed";
    EXPECT_FALSE(SerialState(TestDoor()).RemotePaused);
    EXPECT_EQ(Drain(), c.stored);
  }
}

TEST_F(Serial, CarrierLossEndsAnXoffHoldAndDropsTheQueue) {
  SerialOpen(TestDoor(), 1);
  Arrive({kXoff});
  sim.DropCarrier(3000);
  Send("lost");
  SerialFlush(TestDoor());
  Wait(4000);
  EXPECT_EQ(sim.SentToCaller(), "");
  EXPECT_EQ(SerialState(TestDoor()).SendDropped, 4u);
  EXPECT_EQ(SerialQueuedBytes(TestDoor()), 0u);
  EXPECT_FALSE(CarrierDetected(TestDoor()));
}

TEST_F(Serial, AnXoffWithoutEndHoldsOnlyUpToTheIdleLimit) {
  SerialOpen(TestDoor(), 1);
  Arrive({kXoff});
  Send("late");
  SerialFlush(TestDoor());
  Wait(kXoffHoldLimitMs - 1000);
  EXPECT_EQ(sim.SentToCaller(), "");
  // Crosses the limit: one second before it nothing has gone out, one second after it the pause is
  // over without a byte from the caller.
  Wait(2000);
  EXPECT_EQ(sim.SentToCaller(), "late");
  EXPECT_FALSE(SerialState(TestDoor()).RemotePaused);
}

TEST_F(Serial, ALineThatTakesNothingForTheBudgetLosesTheQueueButNeverHoldsTheDoor) {
  SerialOpen(TestDoor(), 1);
  sim.SetLineStalled(true);
  const int64_t t0 = sim.VirtualMs();
  Send("ten bytes!");
  SerialFlush(TestDoor());
  EXPECT_EQ(sim.VirtualMs(), t0);
  Wait(kSendBudgetMs - 1000);
  EXPECT_EQ(SerialState(TestDoor()).SendDropped, 0u);
  EXPECT_EQ(SerialQueuedBytes(TestDoor()), 10u);
  Wait(2000);
  EXPECT_EQ(SerialState(TestDoor()).SendDropped, 10u) << "a lost caller";
  EXPECT_EQ(SerialQueuedBytes(TestDoor()), 0u);
  // Giving up drops the queue but not the line: the same open driver sends again as soon as bytes
  // are taken.
  sim.SetLineStalled(false);
  const int64_t t1 = sim.VirtualMs();
  Send("ok");
  SerialFlush(TestDoor());
  EXPECT_EQ(sim.SentToCaller(), "ok");
  EXPECT_EQ(sim.VirtualMs(), t1) << "a free line costs no time";
}

TEST_F(Serial, ASlowLineThatKeepsTakingBytesIsNeverGivenUp) {
  SerialOpen(TestDoor(), 1);
  sim.SetLinePace(1, 1);  // a byte a second
  const std::string slow(200, 's');
  Send(slow);
  SerialFlush(TestDoor());
  // Thirty seconds past the budget and nothing dropped: the budget limits time without progress,
  // and one byte taken is progress.
  Wait(kSendBudgetMs + 30000);
  EXPECT_EQ(SerialState(TestDoor()).SendDropped, 0u);
  // At a byte a second the 200 bytes need about 200 seconds, so both waits together must cover
  // that. Keep this in mind when changing the length or the budget.
  Wait(60000);
  EXPECT_EQ(sim.SentToCaller(), slow);
}

TEST_F(Serial, AQueuePastHalfASecondOfTheLineWaitsForItAndASignalEndsThatWait) {
  InstallSignalHandlers();
  struct Case {
    int32_t rate;
    size_t bound;  // bytes the door may run ahead
  } cases[] = {{2400, 256}, {19200, 960}, {115200, kMaxQueuedBytes}};
  const std::string screen(kMaxQueuedBytes + 500, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    TestDoor().serial = SerialDriver{};
    SerialOpen(TestDoor(), 1);
    SerialSetParams(TestDoor(), c.rate, 8, 0, 1);
    sim.SetLinePace(c.rate / 10, 64);
    Send(screen);
    const int64_t t0 = sim.VirtualMs();
    DoorFlushLine(TestDoor());
    EXPECT_LE(SerialQueuedBytes(TestDoor()), c.bound) << "the door runs no further ahead of the line";
    EXPECT_GT(SerialQueuedBytes(TestDoor()), c.bound / 4);
    EXPECT_GE(sim.VirtualMs() - t0, static_cast<int64_t>(screen.size() - c.bound - 64) * 10000 / c.rate);
    Wait(10000);
  }
  const int64_t t0 = sim.VirtualMs();
  sim.SetLineStalled(true);
  Send(screen);
  raise(SIGTERM);
  DoorFlushLine(TestDoor());
  EXPECT_EQ(sim.VirtualMs(), t0) << "the door can end in order";
  ClearPendingSignal();
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) signal(sig, SIG_DFL);
}

TEST_F(Serial, F9EndsTheDoorWhileItWaitsForALineThatTakesNothing) {
  SerialOpen(TestDoor(), 1);
  sim.SetLineStalled(true);
  sim.ExtendedKey(0x43, 1000);
  const std::string screen(kMaxQueuedBytes + 500, 'x');
  EXPECT_EQ(RunDoorProgram(TestDoor(),
                           [&] {
                             Send(screen);
                             DoorFlushLine(TestDoor());
                             ADD_FAILURE() << "the flush came back without F9 ending the door";
                           }),
            0);
  EXPECT_LE(sim.VirtualMs(), 1000 + 2000 + kWaitSliceMsForTest) << "the key, then the goodbye's two seconds at most";
  EXPECT_FALSE(SerialIsOpen(TestDoor()));
}

TEST_F(Serial, TheCloseSendsWhatIsQueuedWhileTheLineTakesItButNotPastTheDeadlineOtherwise) {
  InstallSignalHandlers();
  struct Case {
    const char* what;
    bool stalled;
    bool xoff;
    bool signal;
    bool all_sent;
    int64_t max_ms;
  } cases[] = {
      {"a slow line still carrying gets the door's last screens", false, false, false, true, 2000},
      {"a line that takes nothing is left soon after the deadline", true, false, false, false, 1600},
      {"a caller's XOFF is not waited out at the end", false, true, false, false, 1600},
      {"after a signal nothing is waited for past the deadline", false, false, true, false, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor().serial = SerialDriver{};
    sim.ClearSent();
    SerialOpen(TestDoor(), 1);
    sim.SetLinePace(240, 100);
    sim.SetLineStalled(c.stalled);
    if (c.xoff) Arrive({kXoff});
    const int64_t t0 = sim.VirtualMs();
    Send(std::string(340, 'a'));
    SerialFlush(TestDoor());
    if (c.signal) raise(SIGTERM);
    SerialSetSendDeadline(TestDoor(), t0 + 500);
    ClearPendingSignal();
    DoorCloseLine(TestDoor());
    EXPECT_LE(sim.VirtualMs() - t0, c.max_ms);
    EXPECT_EQ(sim.SentToCaller().size() == 340, c.all_sent) << sim.SentToCaller().size();
    EXPECT_EQ(SerialState(TestDoor()).SendDropped == 0, c.all_sent);
    SerialSetSendDeadline(TestDoor(), -1);
    sim.SetLineStalled(false);
  }
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) signal(sig, SIG_DFL);
}

TEST_F(Serial, TheQueuedTimeCountsTheDriversQueueAndWhatTheLineHolds) {
  SerialOpen(TestDoor(), 1);
  SerialSetParams(TestDoor(), 2400, 8, 0, 1);
  EXPECT_EQ(SerialLineBytesPerSecond(TestDoor()), 240);
  sim.SetLinePace(240, 120);
  SerialSetQueueBound(TestDoor(), kMaxQueuedBytes);  // the flush leaves the queue as it is
  EXPECT_EQ(SerialQueuedMs(TestDoor()), 0) << "idle";
  Send(std::string(480, 'q'));
  SerialFlush(TestDoor());
  EXPECT_EQ(SerialQueuedBytes(TestDoor()), 360u) << "the line took what its ring holds";
  // The 360 bytes in the queue and the 120 in the line both count: 480 at 240 a second is 2000 ms.
  EXPECT_NEAR(SerialQueuedMs(TestDoor()), 2000, 10);
  Wait(500);
  EXPECT_NEAR(SerialQueuedMs(TestDoor()), 1500, 10);
  Wait(1600);
  EXPECT_EQ(SerialQueuedMs(TestDoor()), 0);
  EXPECT_EQ(sim.SentToCaller().size(), 480u);
}

TEST_F(Serial, TheRateIsMeasuredWhereTheLineIsSlowerThanTheRateGiven) {
  SerialOpen(TestDoor(), 1);
  SerialSetParams(TestDoor(), 19200, 8, 0, 1);
  sim.SetLinePace(240, 50);
  SerialSetQueueBound(TestDoor(), kMaxQueuedBytes);
  Send(std::string(2000, 'm'));
  SerialFlush(TestDoor());
  Wait(4000);
  EXPECT_NEAR(SerialLineBytesPerSecond(TestDoor()), 240, 30);
  // Four seconds carry 960 of the 2000 bytes; the 1040 left need about 4333 ms. By the 19200 given
  // it would be a little over half a second.
  EXPECT_NEAR(SerialQueuedMs(TestDoor()), (2000 - 4 * 240) * 1000 / 240, 300);
  // A spell in which the line takes nothing is no measure of its rate.
  sim.SetLineStalled(true);
  Wait(5000);
  sim.SetLineStalled(false);
  // Another 720 bytes go out and 320 remain, so the line is busy for the whole measurement.
  Wait(3000);
  EXPECT_NEAR(SerialLineBytesPerSecond(TestDoor()), 240, 30);
}

TEST_F(Serial, NothingWaitsOnALineWhoseCarrierIsGone) {
  SerialOpen(TestDoor(), 1);
  sim.DropCarrier(0);
  EXPECT_FALSE(CarrierDetected(TestDoor()));
  const int64_t t0 = sim.VirtualMs();
  Send("into the void");
  SerialFlush(TestDoor());
  EXPECT_EQ(sim.VirtualMs(), t0);
  EXPECT_EQ(sim.SentToCaller(), "");
}

TEST_F(Serial, AHangUpFoundWhileSendingEndsTheWaitThatFollows) {
  SerialOpen(TestDoor(), 1);
  // The simulated carrier stays up until something is written, so no check made before the send
  // can notice the loss.
  sim.gone_on_write = true;
  // Not flushed here: waiting for the key is what sends it, and the wait must then see the loss by
  // itself.
  Send("the menu, sent as the door starts to wait");
  EXPECT_EQ(RunDoorProgram(TestDoor(), [] { DoorReadKey(TestDoor()); }), 0);
  EXPECT_LT(sim.VirtualMs(), 1000) << "not after sleeping out the idle period on a dead line";
}

TEST_F(Serial, CarrierFollowsTheLine) {
  EXPECT_FALSE(CarrierDetected(TestDoor())) << "no line, no carrier";
  SerialOpen(TestDoor(), 1);
  EXPECT_TRUE(CarrierDetected(TestDoor()));
  sim.DropCarrier(10);
  EXPECT_TRUE(CarrierDetected(TestDoor()));
  // Reaches the scheduled moment exactly, so the carrier must be gone at 10 ms and not just after
  // it.
  sim.DelayMs(10);
  EXPECT_FALSE(CarrierDetected(TestDoor()));
}

}  // namespace
