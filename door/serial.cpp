// The serial driver on top of a Line. The PC driver's model is kept: a 1024-byte receive ring fed
// from the line, XON/XOFF obeyed here (never by the kernel, so a tty and a socket behave alike),
// a send budget, carrier from the line. There is no interrupt: the ring is filled whenever the
// door polls or waits. Output is gathered into bursts, each written with one system call when
// the door flushes before a wait, a delay or a key test; an XOFF therefore holds output from the
// next burst on (what the kernel already took still goes out). A burst the line does not take
// within the budget loses its rest, and the next burst starts with a fresh budget.
#include "door/serial.h"

#include <algorithm>
#include <array>
#include <string>

#include "door/caller_data.h"
#include "door/charset_line.h"
#include "door/config.h"
#include "door/ending.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kXon = 17;
constexpr uint8_t kXoff = 19;
// A burst is written once it holds this much, so a long screen cannot grow memory without end.
constexpr size_t kMaxBurst = 16384;
// How long one write may block before the driver looks for an XOFF or a signal.
constexpr int64_t kWriteSliceMs = 250;
// At most this much is taken from the line per poll, so a flooding caller cannot hold the door.
constexpr size_t kMaxPollBytes = 8192;

struct SerialDriver {
  SerialPortState state;
  std::array<uint8_t, kReceiveRingSize> ReceiveRing{};
  std::unique_ptr<Line> line;
  std::string burst;  // gathered, not yet written
  std::string open_error;
  int64_t send_deadline_ms = -1;  // monotonic; -1: only the budget of each burst
};
SerialDriver gSerial;

// The port state as the driver changes it (SerialState() is the read-only view for the rest).
SerialPortState& PortState() { return gSerial.state; }

void Receive(uint8_t c) {
  SerialPortState& s = PortState();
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

// Holds output while the caller has sent XOFF. Returns false when the burst should be dropped:
// the carrier went or a signal asks the door to end.
bool WaitWhilePaused() {
  Platform& p = Plat();
  const int64_t start = p.MonotonicMs();
  while (PortState().RemotePaused) {
    if (!gSerial.line->Carrier() || PendingSignal() != 0) return false;
    if (gSerial.send_deadline_ms >= 0 && p.MonotonicMs() >= gSerial.send_deadline_ms) return false;
    const int64_t held = p.MonotonicMs() - start;
    if (held >= kXoffHoldLimitMs) {
      // A lost XON (line noise, a hung terminal) must not hold the node for ever.
      PortState().RemotePaused = false;
      break;
    }
    const int64_t before = p.MonotonicMs();
    p.WaitForInput(std::min<int64_t>(1000, kXoffHoldLimitMs - held), gSerial.line.get());
    // A local key makes the wait return at once; do not spin on it.
    if (p.MonotonicMs() - before < 5) p.DelayMs(20);
    SerialPoll();
  }
  return true;
}

}  // namespace

void SerialOpen(int port) {
  SerialPortState& s = PortState();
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
  // Code page 437 until the caller's character set is chosen.
  gSerial.line = std::make_unique<CharsetLine>(std::move(line));
  gSerial.burst.clear();
  s.RingHead = s.RingTail = 0;
  s.Open = true;
}

void SerialSetParams(int32_t rate, int data_bits, int parity, int stop_bits) {
  if (!PortState().Open) return;
  gSerial.line->SetParams(rate > 0 ? rate : 0, data_bits, parity, stop_bits);
}

void SerialClose() {
  SerialPortState& s = PortState();
  if (!s.Open) return;
  SerialFlush();
  s.Open = false;
  gSerial.line.reset();
  gSerial.burst.clear();
}

void SerialSendByte(uint8_t b) {
  SerialPortState& s = PortState();
  if (!s.Open) return;
  gSerial.burst.push_back(static_cast<char>(b));
  if (gSerial.burst.size() >= kMaxBurst) SerialFlush();
}

void SerialFlush() {
  SerialPortState& s = PortState();
  std::string& burst = gSerial.burst;
  if (!s.Open || burst.empty()) {
    burst.clear();
    return;
  }
  Platform& p = Plat();
  Line& line = *gSerial.line;
  SerialPoll();  // an XOFF that came in meanwhile holds this burst
  const auto* data = reinterpret_cast<const uint8_t*>(burst.data());
  const size_t n = burst.size();
  size_t done = 0;
  int64_t budget = kSendBudgetMs;
  if (gSerial.send_deadline_ms >= 0) budget = std::clamp<int64_t>(gSerial.send_deadline_ms - p.MonotonicMs(), 0, budget);
  while (done < n) {
    if (s.RemotePaused && !WaitWhilePaused()) break;
    const int64_t slice = std::min(budget, kWriteSliceMs);
    const int64_t before = p.MonotonicMs();
    const size_t w = line.Write(data + done, n - done, static_cast<int>(slice));
    done += w;
    if (done == n) break;
    if (w == 0 && !line.Carrier()) break;  // nobody there to wait for
    int64_t spent = p.MonotonicMs() - before;
    if (spent < slice) {
      // The line refused without waiting out the slice: wait the rest here.
      p.DelayMs(slice - spent);
      spent = slice;
    }
    budget -= spent;
    if (budget <= 0 || PendingSignal() != 0) break;
    SerialPoll();
  }
  s.SendDropped += n - done;
  burst.clear();
}

void SerialPoll() {
  if (!PortState().Open) return;
  uint8_t buf[512];
  size_t total = 0;
  while (total < kMaxPollBytes) {
    const size_t got = gSerial.line->ReadAvailable(buf, sizeof buf);
    if (got == 0) break;
    total += got;
    for (size_t i = 0; i < got; ++i) Receive(buf[i]);
  }
}

bool SerialCharReady() {
  const SerialPortState& s = PortState();
  if (s.RingHead == s.RingTail && s.Open) SerialPoll();
  return s.RingHead != s.RingTail;
}

uint8_t SerialReadByte() {
  SerialPortState& s = PortState();
  if (s.RingHead == s.RingTail) return 255;
  const uint8_t c = gSerial.ReceiveRing[s.RingHead];
  s.RingHead = static_cast<uint16_t>((s.RingHead + 1) % kReceiveRingSize);
  return c;
}

size_t SerialPeek(uint8_t* buf, size_t max) {
  const SerialPortState& s = PortState();
  size_t n = 0;
  for (uint16_t at = s.RingHead; n < max && at != s.RingTail; at = static_cast<uint16_t>((at + 1) % kReceiveRingSize))
    buf[n++] = gSerial.ReceiveRing[at];
  return n;
}

void SerialSkip(size_t n) {
  SerialPortState& s = PortState();
  for (; n > 0 && s.RingHead != s.RingTail; --n) s.RingHead = static_cast<uint16_t>((s.RingHead + 1) % kReceiveRingSize);
}

bool CarrierDetected() { return PortState().Open && gSerial.line->Carrier(); }

bool SerialIsOpen() { return PortState().Open; }

Line* SerialLine() { return PortState().Open ? gSerial.line.get() : nullptr; }

void SerialReset() { gSerial = SerialDriver{}; }

void SerialSetSendDeadline(int64_t monotonic_ms) { gSerial.send_deadline_ms = monotonic_ms; }

const std::string& SerialOpenError() { return gSerial.open_error; }

const SerialPortState& SerialState() { return gSerial.state; }
