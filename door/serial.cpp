// The serial driver on top of a Line. The PC driver's model is kept: a 1024-byte receive ring fed
// from the line, XON/XOFF obeyed here (never by the kernel, so a tty and a socket behave alike),
// a send budget, carrier from the line. There is no interrupt: the ring is filled whenever the
// door polls or waits.
//
// Output is a queue that never blocks the door: what the line takes now is written at once, the
// rest goes out in the door's waits (key waits and pauses poll the line for room, as tmux drains
// a slow client), so the sysop's keys, signals and a hang-up are served while bytes wait. An XOFF
// holds the queue (what the kernel already took still goes out). A line that takes nothing for
// the send budget has lost its caller: the queue is dropped. The driver knows how long its
// backlog needs (SerialQueuedMs), from the rate it measures while the line holds it back, else
// the rate it was given, and what the kernel says it still holds.
#include "door/serial.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/ending.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kXon = 17;
constexpr uint8_t kXoff = 19;
// At most this much is taken from the line per poll, so a flooding caller cannot hold the door.
constexpr size_t kMaxPollBytes = 8192;
// A queue this long is handed over even in the middle of a write: memory stays bounded whatever
// the game writes between two waits.
constexpr size_t kHardQueueLimit = 65536;
// The longest a driver's own wait sleeps before it looks at the keyboard (F9) again.
constexpr int64_t kWaitSliceMs = 100;
// The line's rate is measured over this much time while it holds bytes back.
constexpr int64_t kRateWindowMs = 1000;
// At the end of the door, bytes queued before it still go out while the line keeps taking them;
// a line that has taken nothing for this long is not waited for past the send deadline.
constexpr int64_t kEndingStallMs = 1500;
// The queue's bound follows the line unless one is set: about half a second of it.
constexpr size_t kAutoBound = SIZE_MAX;
constexpr size_t kMinQueueBound = 256;
// Bytes a second when nothing better is known (no rate given).
constexpr int32_t kDefaultBytesPerSecond = kUnstatedLineRate / 10;

struct SerialDriver {
  SerialPortState state;
  std::array<uint8_t, kReceiveRingSize> ReceiveRing{};
  std::unique_ptr<Line> line;
  std::string out;       // queued for the caller from out_head on
  size_t out_head = 0;
  std::string open_error;
  int64_t send_deadline_ms = -1;  // monotonic; -1: only the send budget
  bool strict_deadline = false;   // a signal ends the door: nothing is waited for past it
  int64_t kernel_held = -1;       // what the line last said it still held
  int64_t progress_ms = -1;       // bytes wait: since then the line has taken none
  int64_t paused_ms = -1;         // an XOFF holds the queue since then
  int32_t given_bps = 0;          // bytes a second from the rate set
  int32_t measured_bps = 0;       // bytes a second the line was seen to carry
  int64_t window_ms = -1;         // measuring: since then the line has held bytes back
  int64_t last_take_ms = -1;      // when the line last took bytes
  size_t window_bytes = 0;        // ... and taken this many
  double line_free_ms = 0;        // when what the line was handed is carried, at the rate
  SerialWaitHook hook = nullptr;
  bool in_hook = false;
  size_t bound = kAutoBound;
};
SerialDriver gSerial;

SerialPortState& St() { return gSerial.state; }
int64_t Now() { return Plat().MonotonicMs(); }
size_t Pending() { return gSerial.out.size() - gSerial.out_head; }

void Receive(uint8_t c) {
  SerialPortState& s = St();
  if (c == kXoff) {
    s.RemotePaused = true;
    return;
  }
  if (c == kXon) {
    s.RemotePaused = false;
    return;
  }
  s.RemotePaused = false;
  const uint16_t next = static_cast<uint16_t>((s.RingTail + 1) % kReceiveRingSize);
  if (next == s.RingHead) {
    // Full: the oldest unread bytes are kept, never overwritten.
    ++s.ReceiveDropped;
    return;
  }
  gSerial.ReceiveRing[s.RingTail] = c;
  s.RingTail = next;
}

void Receive() {
  uint8_t buf[512];
  size_t total = 0;
  while (total < kMaxPollBytes) {
    const size_t got = gSerial.line->ReadAvailable(buf, sizeof buf);
    if (got == 0) break;
    total += got;
    for (size_t i = 0; i < got; ++i) Receive(buf[i]);
  }
}

void SetWantsWrite(bool wants) {
  if (gSerial.line) gSerial.line->SetWantsWrite(wants);
}

void DropQueue() {
  St().SendDropped += Pending();
  gSerial.out.clear();
  gSerial.out_head = 0;
  gSerial.progress_ms = -1;
  gSerial.window_ms = -1;
  SetWantsWrite(false);
}

int32_t BytesPerSecond() {
  if (gSerial.measured_bps > 0) return gSerial.measured_bps;
  return gSerial.given_bps > 0 ? gSerial.given_bps : kDefaultBytesPerSecond;
}

// How far the door may run ahead of the line before a flush waits: half a second of the line,
// so a screen is mostly out before the game's next pause starts, as on a line that blocks.
size_t QueueBound() {
  if (gSerial.bound != kAutoBound) return gSerial.bound;
  return std::clamp<size_t>(static_cast<size_t>(BytesPerSecond()) / 2, kMinQueueBound, kMaxQueuedBytes);
}

void TookBytes(size_t n, int64_t now) {
  SerialDriver& d = gSerial;
  d.out_head += n;
  if (d.out_head == d.out.size()) {
    d.out.clear();
    d.out_head = 0;
  } else if (d.out_head > 4096 && d.out_head * 2 > d.out.size()) {
    d.out.erase(0, d.out_head);
    d.out_head = 0;
  }
  const double start = std::max(d.line_free_ms, static_cast<double>(now));
  d.line_free_ms = start + static_cast<double>(n) * 1000.0 / BytesPerSecond();
  if (d.window_ms >= 0) d.window_bytes += n;
}

// Hands the line what it takes now. Never waits.
void Pump() {
  SerialDriver& d = gSerial;
  SerialPortState& s = St();
  if (!s.Open) return;
  if (Pending() == 0) {
    SetWantsWrite(false);
    d.window_ms = -1;
    return;
  }
  const int64_t now = Now();
  if (d.progress_ms < 0) d.progress_ms = now;
  if (!d.line->Carrier()) {
    DropQueue();  // nobody to wait for
    return;
  }
  if (s.RemotePaused) {
    if (d.paused_ms < 0) d.paused_ms = now;
    if (now - d.paused_ms < kXoffHoldLimitMs) {
      SetWantsWrite(false);  // only the caller's next byte lets it go
      // The budget is for a line that refuses, not for a caller's hold; the ending's goodbye
      // waits for neither.
      if (d.send_deadline_ms < 0) d.progress_ms = now;
      d.window_ms = -1;
      return;
    }
    // A lost XON (line noise, a hung terminal) must not hold the node for ever.
    s.RemotePaused = false;
  }
  d.paused_ms = -1;
  // The line may be carrying what it already took while it has no room for more.
  bool exact = false;
  const int64_t held = d.line->OutputQueued(&exact);
  if (held >= 0 && d.kernel_held >= 0 && held < d.kernel_held) d.progress_ms = now;
  d.kernel_held = held;
  const auto* data = reinterpret_cast<const uint8_t*>(d.out.data()) + d.out_head;
  const size_t n = Pending();
  const size_t w = d.line->Write(data, n, 0);
  // A spell in which the line took nothing (a caller's network stalling) says nothing of its rate.
  if (w > 0 && d.window_ms >= 0 && d.last_take_ms >= 0 && now - d.last_take_ms > kRateWindowMs / 2) {
    d.window_ms = now;
    d.window_bytes = 0;
  }
  if (w > 0) {
    d.progress_ms = now;
    d.last_take_ms = now;
    TookBytes(w, now);
  }
  if (w == n) {
    SetWantsWrite(false);
    d.window_ms = -1;
    d.progress_ms = -1;
    return;
  }
  if (w == 0 && !d.line->Carrier()) {
    DropQueue();
    return;
  }
  // The line holds bytes back: how fast it takes them is its rate.
  if (d.window_ms < 0) {
    d.window_ms = now;
    d.window_bytes = 0;
  } else if (now - d.window_ms >= kRateWindowMs && d.window_bytes > 0) {
    const int32_t seen = static_cast<int32_t>(
        std::max<int64_t>(1, static_cast<int64_t>(d.window_bytes) * 1000 / (now - d.window_ms)));
    d.measured_bps = d.measured_bps > 0 ? (d.measured_bps + seen) / 2 : seen;
    d.window_ms = now;
    d.window_bytes = 0;
  }
  if (now - d.progress_ms >= kSendBudgetMs) {
    DropQueue();  // a lost caller
    return;
  }
  SetWantsWrite(true);
}

// Waits until the queue holds at most `target` bytes, the line is gone, or the wait must end (a
// signal, the send deadline, the budget). `serve` lets the hook serve the sysop meanwhile.
void WaitForQueue(size_t target, bool serve) {
  SerialDriver& d = gSerial;
  Platform& p = Plat();
  for (;;) {
    Receive();
    Pump();
    if (!St().Open || Pending() <= target) return;
    if (PendingSignal() != 0) return;
    // The ending's goodbye never waits past its deadline for a line that takes nothing, nor at
    // all after a signal; a line still carrying the door's last screens is given the time.
    if (d.send_deadline_ms >= 0 && Now() >= d.send_deadline_ms &&
        (d.strict_deadline || d.progress_ms < 0 || Now() - d.progress_ms >= kEndingStallMs))
      return;
    if (serve && d.hook != nullptr && !d.in_hook && d.send_deadline_ms < 0) {
      d.in_hook = true;
      struct Reset {
        ~Reset() { gSerial.in_hook = false; }
      } reset;
      d.hook();  // may end the program
    }
    int64_t wait = kWaitSliceMs;
    const int64_t due = SerialNextDueMs();
    if (due >= 0) wait = std::clamp<int64_t>(due - Now(), 1, wait);
    p.WaitForLine(wait, d.line.get());
  }
}

}  // namespace

void SerialOpen(int port) {
  SerialPortState& s = St();
  if (s.Open) return;
  const bool com_port = port >= 1 && port <= 4;
  // A line given with --line, or handed over by DOOR32.SYS, serves a remote caller whatever port
  // the drop file names.
  if (!com_port && !((gConfig.LineGiven || gConfig.LineFromDropFile) && CallerIsRemote())) return;
  gSerial.open_error.clear();
  std::string error;
  std::unique_ptr<Line> line = Plat().OpenLine(gConfig.Line, port, &error);
  if (!line) {
    gSerial.open_error = error.empty() ? std::string("the caller's line cannot be opened") : error;
    return;
  }
  s = SerialPortState{};
  s.Port = port;
  gSerial.line = std::move(line);
  gSerial.out.clear();
  gSerial.out_head = 0;
  gSerial.progress_ms = gSerial.paused_ms = gSerial.window_ms = gSerial.kernel_held = gSerial.last_take_ms = -1;
  gSerial.measured_bps = 0;
  gSerial.line_free_ms = static_cast<double>(Now());
  s.RingHead = s.RingTail = 0;
  s.Open = true;
}

void SerialSetParams(int32_t rate, int data_bits, int parity, int stop_bits) {
  if (!St().Open) return;
  gSerial.line->SetParams(rate > 0 ? rate : 0, data_bits, parity, stop_bits);
  // Eight data bits, a start and a stop bit: ten bits a byte.
  if (rate > 0) gSerial.given_bps = std::max(1, rate / 10);
}

void SerialClose() {
  SerialPortState& s = St();
  if (!s.Open) return;
  // What is queued goes out first, within the send deadline or the budget.
  WaitForQueue(0, false);
  DropQueue();
  s.Open = false;
  gSerial.line.reset();
}

void SerialSendByte(uint8_t b) {
  if (!St().Open) return;
  gSerial.out.push_back(static_cast<char>(b));
  if (Pending() >= kHardQueueLimit) WaitForQueue(QueueBound(), true);
}

void SerialFlush() {
  if (!St().Open || Pending() == 0) return;
  SerialPoll();  // an XOFF that came in meanwhile holds the queue
  const size_t bound = QueueBound();
  if (Pending() > bound && gSerial.send_deadline_ms < 0) WaitForQueue(bound / 2, true);
}

int64_t SerialQueuedMs() {
  if (!St().Open) return 0;
  SerialDriver& d = gSerial;
  Pump();
  const int32_t bps = BytesPerSecond();
  const int64_t now = Now();
  // What the line was handed: by the rate, unless the system says how much it still holds.
  int64_t held = std::max<int64_t>(0, static_cast<int64_t>(d.line_free_ms - static_cast<double>(now) + 0.999));
  bool exact = false;
  const int64_t told = d.line->OutputQueued(&exact);
  if (told == 0) {
    held = 0;
    d.line_free_ms = static_cast<double>(now);
  } else if (told > 0) {
    const int64_t told_ms = told * 1000 / bps;
    held = exact ? told_ms : std::min(held, told_ms);
  }
  return held + static_cast<int64_t>(Pending()) * 1000 / bps;
}

size_t SerialQueuedBytes() { return St().Open ? Pending() : 0; }

int32_t SerialLineBytesPerSecond() { return BytesPerSecond(); }

int64_t SerialNextDueMs() {
  const SerialDriver& d = gSerial;
  if (!St().Open || Pending() == 0) return -1;
  if (St().RemotePaused) return d.paused_ms >= 0 ? d.paused_ms + kXoffHoldLimitMs : -1;
  int64_t due = d.progress_ms >= 0 ? d.progress_ms + kSendBudgetMs : -1;
  if (d.send_deadline_ms >= 0) {
    // Past the deadline, the ending looks again once the line has been still long enough.
    const int64_t at = std::max(d.send_deadline_ms, d.progress_ms >= 0 ? d.progress_ms + kEndingStallMs : 0);
    due = due < 0 ? at : std::min(due, at);
  }
  return due;
}

void SerialSetWaitHook(SerialWaitHook hook) { gSerial.hook = hook; }

void SerialSetQueueBound(size_t bytes) { gSerial.bound = bytes == kAutoBound ? bytes : std::min(bytes, kHardQueueLimit / 2); }

void SerialPoll() {
  if (!St().Open) return;
  Receive();
  Pump();
}

bool SerialCharReady() {
  const SerialPortState& s = St();
  if (s.RingHead == s.RingTail && s.Open) SerialPoll();
  return s.RingHead != s.RingTail;
}

uint8_t SerialReadByte() {
  SerialPortState& s = St();
  if (s.RingHead == s.RingTail) return 255;
  const uint8_t c = gSerial.ReceiveRing[s.RingHead];
  s.RingHead = static_cast<uint16_t>((s.RingHead + 1) % kReceiveRingSize);
  return c;
}

size_t SerialPeek(uint8_t* buf, size_t max) {
  const SerialPortState& s = St();
  size_t n = 0;
  for (uint16_t at = s.RingHead; n < max && at != s.RingTail; at = static_cast<uint16_t>((at + 1) % kReceiveRingSize))
    buf[n++] = gSerial.ReceiveRing[at];
  return n;
}

void SerialSkip(size_t n) {
  SerialPortState& s = St();
  for (; n > 0 && s.RingHead != s.RingTail; --n) s.RingHead = static_cast<uint16_t>((s.RingHead + 1) % kReceiveRingSize);
}

bool CarrierDetected() { return St().Open && gSerial.line->Carrier(); }

bool SerialIsOpen() { return St().Open; }

Line* SerialLine() { return St().Open ? gSerial.line.get() : nullptr; }

void SerialReset() {
  const SerialWaitHook hook = gSerial.hook;
  const size_t bound = gSerial.bound;
  gSerial = SerialDriver{};
  gSerial.hook = hook;
  gSerial.bound = bound;
}

void SerialSetSendDeadline(int64_t monotonic_ms) {
  gSerial.send_deadline_ms = monotonic_ms;
  gSerial.strict_deadline = monotonic_ms >= 0 && PendingSignal() != 0;
}

const std::string& SerialOpenError() { return gSerial.open_error; }

const SerialPortState& SerialState() { return gSerial.state; }
