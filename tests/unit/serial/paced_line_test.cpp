// A caller on a slow line: a socket pair whose far end the test reads at 240 bytes a second, as a
// 2400 bit/s modem would carry it. The door draws a screen, then animates a prompt the way a
// pause does, sending a frame only when its queue (SerialQueuedMs) can carry it before the next
// one. Checked: what the door is told matches what the line really still holds, so a key at the
// prompt gets the next screen promptly and no stale frame comes after the key.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/startup.h"
#include "door/wait.h"
#include "platform/linux_platform.h"
#include "tests/support/test_visit.h"

namespace {

constexpr int kBytesPerSecond = 240;
constexpr int kFrameMs = 100;
// Generous for a machine whose every core is busy; a door that queued stale frames would need
// seconds more (at 240 bytes a second, every 43-byte frame is another 180 ms).
constexpr int64_t kPromptMs = 2000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The caller's end: reads no faster than the line's rate and notes when each byte came.
class PacedReader {
 public:
  // With `relay` > 0 a relay between (a board's, a modem's buffer) takes up to that many bytes
  // from the door's socket at once and hands them on at the line's rate; with `answers` the
  // caller's terminal answers each cursor-report question when it reaches it.
  explicit PacedReader(int fd, size_t relay = 0, bool answers = false)
      : fd_(fd), relay_limit_(relay), answers_(answers), thread_([this] { Run(); }) {}
  ~PacedReader() {
    stop_ = true;
    thread_.join();
  }
  // When byte `index` (0-based) arrived; nullopt when it has not.
  std::optional<int64_t> ArrivalOf(size_t index) {
    std::lock_guard<std::mutex> lock(mu_);
    if (index >= times_.size()) return std::nullopt;
    return times_[index];
  }
  // Bytes read by time `t`.
  size_t ReadBy(int64_t t) {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<size_t>(std::upper_bound(times_.begin(), times_.end(), t) - times_.begin());
  }
  std::string Got() {
    std::lock_guard<std::mutex> lock(mu_);
    return got_;
  }

 private:
  void Run() {
    // A token bucket: the line carries 240 bytes a second, and after a quiet spell no more than
    // a fifth of a second's worth at once.
    double tokens = 0;
    int64_t last = NowMs();
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const int64_t now = NowMs();
      tokens = std::min(tokens + static_cast<double>(now - last) * kBytesPerSecond / 1000.0, kBytesPerSecond / 5.0);
      last = now;
      if (relay_limit_ > 0) {
        pollfd p{fd_, POLLIN, 0};
        while (relay_.size() < relay_limit_ && poll(&p, 1, 0) > 0) {
          char buf[512];
          const ssize_t n = read(fd_, buf, std::min(sizeof buf, relay_limit_ - relay_.size()));
          if (n <= 0) break;
          relay_.append(buf, static_cast<size_t>(n));
        }
        const size_t n = std::min(relay_.size(), static_cast<size_t>(tokens));
        if (n == 0) continue;
        tokens -= static_cast<double>(n);
        std::lock_guard<std::mutex> lock(mu_);
        const size_t from = got_.size() < 3 ? 0 : got_.size() - 3;
        got_.append(relay_, 0, n);
        relay_.erase(0, n);
        times_.insert(times_.end(), n, now);
        for (size_t at = got_.find("\x1b[6n", from); answers_ && at != std::string::npos; at = got_.find("\x1b[6n", at + 1))
          if (write(fd_, "\x1b[1;1R", 6) != 6) break;
        continue;
      }
      if (tokens < 1) continue;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) continue;
      char buf[256];
      const ssize_t n = read(fd_, buf, std::min(sizeof buf, static_cast<size_t>(tokens)));
      if (n <= 0) break;
      tokens -= static_cast<double>(n);
      std::lock_guard<std::mutex> lock(mu_);
      got_.append(buf, static_cast<size_t>(n));
      times_.insert(times_.end(), static_cast<size_t>(n), now);
    }
  }
  int fd_;
  size_t relay_limit_;
  bool answers_;
  std::string relay_;  // the relay's own thread state: only Run touches it
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string got_;
  std::vector<int64_t> times_;
  std::thread thread_;
};

struct Sample {
  int64_t t;
  int64_t queued_ms;
  size_t written;  // bytes the door had handed to the driver
};

TEST(PacedLine, AKeyAtAnAnimatedPromptGetsTheNextScreenPromptlyWithNoStaleFrameAfterIt) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  LinuxPlatform platform{std::nullopt};
  SetPlatform(&platform);
  FreshTestVisit();
  TestDoor().caller.CallerBaud = 2400;
  TestDoor().caller.ComPort = 1;
  TestDoor().caller.TimeAllowed = 60;
  TestDoor().config.Line.kind = LineKind::kFd;
  TestDoor().config.Line.fd = sv[1];
  TestDoor().config.LineGiven = true;
  SerialOpen(TestDoor(), 1);
  ASSERT_TRUE(SerialIsOpen(TestDoor()));
  SerialSetParams(TestDoor(), 2400, 8, 0, 1);
  TestDoor().local.SetWindow(1, 1, 80, 23);
  DoorStartClock(TestDoor());

  PacedReader reader(sv[0]);
  const std::string screen = "\x1b[2J" + std::string(1200, 's');
  const std::string frame = "\x1b[22;40HpAUSE";  // a frame as few bytes draw it
  const std::string next = "\x1b[2JNEXT" + std::string(200, 'n');
  std::vector<Sample> sent_frames;
  size_t written = 0;
  std::thread door([&] {
    try {
      DoorWrite(TestDoor(), screen);
      written += screen.size();
      DoorPresent(TestDoor());
      for (;;) {
        const int64_t queued = SerialQueuedMs(TestDoor());
        if (queued < kFrameMs) {
          sent_frames.push_back({NowMs(), queued, written});
          DoorWrite(TestDoor(), frame);
          written += frame.size();
        }
        DoorDelay(TestDoor(), kFrameMs);
        if (DoorKeyPressed(TestDoor())) break;
      }
      DoorReadKey(TestDoor());
      DoorWrite(TestDoor(), next);
      written += next.size();
      DoorPresent(TestDoor());
      // The door waits for the next key meanwhile, as it would at the next screen.
      DoorReadKey(TestDoor());
    } catch (const ProgramEnd&) {
    }
  });
  // The caller watches the screen arrive, and some frames after it, then presses a key.
  const int64_t give_up = NowMs() + 60000;
  while (!reader.ArrivalOf(screen.size() + 10 * frame.size()) && NowMs() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(reader.ArrivalOf(screen.size() + 10 * frame.size()).has_value()) << "the screen never arrived";
  const int64_t key_at = NowMs();
  ASSERT_EQ(write(sv[0], "k", 1), 1);
  std::optional<int64_t> next_arrived;
  while (NowMs() < give_up && !next_arrived) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string got = reader.Got();
    const size_t at = got.find("NEXT");
    if (at != std::string::npos) next_arrived = reader.ArrivalOf(at);
  }
  ASSERT_EQ(write(sv[0], "q", 1), 1);
  door.join();
  DoorCloseLine(TestDoor());
  SetPlatform(nullptr);
  close(sv[0]);

  ASSERT_TRUE(next_arrived.has_value()) << "the next screen never came";
  EXPECT_LT(*next_arrived - key_at, kPromptMs) << "the next screen waited behind stale frames";
  const std::string got = reader.Got();
  const size_t at = got.find("NEXT");
  // Nothing of the prompt after the key but what the line already held when it came.
  size_t frames_after_key = 0;
  for (size_t i = got.find(frame); i != std::string::npos && i < at; i = got.find(frame, i + 1))
    if (*reader.ArrivalOf(i) > key_at) ++frames_after_key;
  EXPECT_LE(frames_after_key, 2u);
  // When the door sent a frame, the line really held little more than a frame period: the
  // driver's view of its backlog was true.
  ASSERT_GT(sent_frames.size(), 8u);
  size_t true_enough = 0;
  for (const Sample& s : sent_frames) {
    const size_t held = s.written - std::min(s.written, reader.ReadBy(s.t));
    if (static_cast<int64_t>(held) * 1000 / kBytesPerSecond <= kFrameMs + 400) ++true_enough;
  }
  EXPECT_GE(true_enough * 10, sent_frames.size() * 9) << true_enough << " of " << sent_frames.size();
}

// A board's relay or a modem that holds 4 KB beyond the door's socket, a 240 byte/s line behind it:
// the door's own socket always looks empty. What the caller has is known from their terminal's
// answers where it gives them (the board wrote 38400 for a telnet caller), else from the rate the
// drop file gives (2400, a terminal that answers nothing). A key at the prompt must get the next
// screen about as soon as on a fast line, with no old frame queued before it.
// `screen_bytes` of screen come first: a real screen takes many seconds at 240 bytes a second, and
// the answer to the question after it comes only once it has all arrived.
void KeyThroughARelay(bool answers, int32_t drop_file_rate, size_t screen_bytes) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  LinuxPlatform platform{std::nullopt};
  SetPlatform(&platform);
  FreshTestVisit();
  TestDoor().caller.CallerBaud = drop_file_rate;
  TestDoor().caller.ComPort = 1;
  TestDoor().caller.TimeAllowed = 60;
  TestDoor().caller.AnsiEnabled = true;
  TestDoor().reports.answers = answers;  // as the start-up probe found
  TestDoor().config.Line.kind = LineKind::kFd;
  TestDoor().config.Line.fd = sv[1];
  TestDoor().config.LineGiven = true;
  SerialOpen(TestDoor(), 1);
  ASSERT_TRUE(SerialIsOpen(TestDoor()));
  SerialSetParams(TestDoor(), drop_file_rate, 8, 0, 1);
  TestDoor().local.SetWindow(1, 1, 80, 23);
  DoorStartClock(TestDoor());

  PacedReader reader(sv[0], 4096, answers);
  const std::string screen(screen_bytes, 's');
  // Frames that change every letter, more bytes a second than the line carries at ten a second.
  const std::string words[2] = {"pAuSeWaItInGfOrAkEyX", "PaUsEwAiTiNgFoRaKeYx"};
  std::thread door([&] {
    try {
      DoorClearScreen(TestDoor());
      DoorWrite(TestDoor(), screen);
      DoorPresent(TestDoor());
      for (int i = 0;; ++i) {
        DoorBeginUpdate(TestDoor());
        DoorGotoXY(TestDoor(), 30, 22);
        DoorSetColor(TestDoor(), i % 2 ? 9 : 12, 0);
        DoorWrite(TestDoor(), words[i % 2]);
        DoorEndFrame(TestDoor(), kFrameMs);
        DoorDelay(TestDoor(), kFrameMs);
        if (i % 8 == 7 && DoorKeyPressed(TestDoor())) break;  // once in each 800 ms cycle
      }
      DoorReadKey(TestDoor());
      DoorClearScreen(TestDoor());
      DoorWrite(TestDoor(), "NEXT" + std::string(200, 'n'));
      DoorPresent(TestDoor());
      DoorReadKey(TestDoor());
    } catch (const ProgramEnd&) {
    }
  });
  // The caller watches the screen arrive and the prompt animate for a while, then presses a key.
  const int64_t give_up = NowMs() + 90000;
  while (reader.ReadBy(NowMs()) < screen.size() + 400 && NowMs() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const int64_t key_at = NowMs();
  const size_t had_at_key = reader.ReadBy(key_at);
  ASSERT_EQ(write(sv[0], "k", 1), 1);
  std::optional<size_t> next_at;
  while (NowMs() < give_up && !next_at) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const size_t at = reader.Got().find("NEXT");
    if (at != std::string::npos) next_at = at;
  }
  ASSERT_EQ(write(sv[0], "q", 1), 1);
  door.join();
  DoorCloseLine(TestDoor());
  SetPlatform(nullptr);
  close(sv[0]);

  ASSERT_TRUE(next_at.has_value()) << "the next screen never came";
  // The prompt looks for the key once in its 800 ms cycle; then the clear and the screen's start.
  EXPECT_LT(*reader.ArrivalOf(*next_at) - key_at, 800 + kPromptMs) << "the next screen waited behind old frames";
  // What came after the key before the next screen: the frames of the rest of the cycle, as the
  // line carries them (about 240 bytes in 800 ms), never the relay's 4 KB of old ones.
  EXPECT_LE(*next_at - std::min(*next_at, had_at_key), 320u) << "old frames were queued before the next screen";
}

TEST(PacedLine, ThroughARelayThatHolds4KBAKeyAtAPromptGetsTheNextScreenAsOnAFastLine) {
  {
    SCOPED_TRACE("a terminal that answers cursor reports, a drop file that says 38400");
    KeyThroughARelay(true, 38400, 2000);
  }
  {
    SCOPED_TRACE("a terminal that never answers, a drop file that says 2400");
    KeyThroughARelay(false, 2400, 600);
  }
}

}  // namespace
