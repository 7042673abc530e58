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

struct PortEntry {
  uint16_t base;
  int irq;
};
constexpr PortEntry kPorts[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

struct SerialDriver {
  SerialPortState state;
  std::array<uint8_t, kReceiveRingSize> ReceiveRing{};
  std::unique_ptr<Line> line;
  std::string burst;  // gathered, not yet written
  std::string open_error;
  int64_t send_deadline_ms = -1;  // monotonic; -1: only the budget of each burst
};
SerialDriver gSerial;

SerialPortState& St() { return gSerial.state; }

void SetIrq(int irq) {
  SerialPortState& s = St();
  s.Vector = static_cast<uint8_t>(irq <= 7 ? irq + 8 : irq + 0x68);
  s.Mask = static_cast<uint16_t>(1u << (irq % 8));
  s.OnSlave = irq > 7;
  s.ControllerBase = s.OnSlave ? 0xA0 : 0x20;
}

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

// Holds output while the caller has sent XOFF. Returns false when the burst should be dropped:
// the carrier went or a signal asks the door to end.
bool WaitWhilePaused() {
  Platform& p = Plat();
  const int64_t start = p.MonotonicMs();
  while (St().RemotePaused) {
    if (!gSerial.line->Carrier() || PendingSignal() != 0) return false;
    if (gSerial.send_deadline_ms >= 0 && p.MonotonicMs() >= gSerial.send_deadline_ms) return false;
    const int64_t held = p.MonotonicMs() - start;
    if (held >= kXoffHoldLimitMs) {
      // A lost XON (line noise, a hung terminal) must not hold the node for ever.
      St().RemotePaused = false;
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
  SerialPortState& s = St();
  if (s.Open) return;
  const bool com_port = port >= 1 && port <= 4;
  // A line given with --line serves a remote caller whatever port the drop file names.
  if (!com_port && !(gConfig.LineGiven && CallerIsRemote())) return;
  gSerial.open_error.clear();
  std::string error;
  std::unique_ptr<Line> line = Plat().OpenLine(gConfig.Line, port, &error);
  if (!line) {
    gSerial.open_error = error.empty() ? std::string("the caller's line cannot be opened") : error;
    return;
  }
  s = SerialPortState{};
  s.Port = port;
  s.Base = com_port ? kPorts[port - 1].base : 0;
  const int irq = gConfig.NonstandardIrq;
  if (irq >= 1 && irq <= 15) SetIrq(irq);
  else if (com_port) SetIrq(kPorts[port - 1].irq);
  gSerial.line = std::move(line);
  gSerial.burst.clear();
  s.RingHead = s.RingTail = 0;
  s.ModemControl |= 0x0B;  // DTR, RTS, OUT2
  s.Open = true;
  SerialSetFifo(14);
}

void SerialSetParams(int32_t rate, int data_bits, int parity, int stop_bits) {
  SerialPortState& s = St();
  if (!s.Open) return;
  if (rate > 0) s.Divisor = static_cast<uint16_t>(115200 / rate);
  const bool format_ok = data_bits >= 5 && data_bits <= 8 && parity >= 0 && parity <= 2 &&
                         (stop_bits == 1 || stop_bits == 2);
  if (format_ok) {
    uint8_t lcr = static_cast<uint8_t>(data_bits - 5);
    if (stop_bits == 2) lcr |= 0x04;
    if (parity == 1) lcr |= 0x18;
    if (parity == 2) lcr |= 0x08;
    s.LineControl = lcr;
  }
  gSerial.line->SetParams(rate > 0 ? rate : 0, data_bits, parity, stop_bits);
}

void SerialSetFifo(int trigger_level) {
  uint8_t fcr = 0x00;
  switch (trigger_level) {
    case 1: fcr = 0x01; break;
    case 4: fcr = 0x41; break;
    case 8: fcr = 0x81; break;
    case 14: fcr = 0xC1; break;
    default: break;
  }
  St().FifoControl = fcr;
}

void SerialClose() {
  SerialPortState& s = St();
  if (!s.Open) return;
  SerialFlush();
  s.Open = false;
  SerialSetFifo(0);
  // OUT2 and RTS go down; DTR stays up so the call is still there for the board.
  s.ModemControl &= 0xF7;
  s.ModemControl &= 0xFD;
  gSerial.line.reset();
  gSerial.burst.clear();
}

void SerialSendByte(uint8_t b) {
  SerialPortState& s = St();
  if (!s.Open) return;
  s.ModemControl |= 0x0B;
  gSerial.burst.push_back(static_cast<char>(b));
  if (gSerial.burst.size() >= kMaxBurst) SerialFlush();
}

void SerialFlush() {
  SerialPortState& s = St();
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
  if (!St().Open) return;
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

bool CarrierDetected() { return St().Open && gSerial.line->Carrier(); }

bool SerialIsOpen() { return St().Open; }

Line* SerialLine() { return St().Open ? gSerial.line.get() : nullptr; }

void SerialReset() { gSerial = SerialDriver{}; }

void SerialSetSendDeadline(int64_t monotonic_ms) { gSerial.send_deadline_ms = monotonic_ms; }

const std::string& SerialOpenError() { return gSerial.open_error; }

const SerialPortState& SerialState() { return gSerial.state; }
