// The serial driver on top of a Line. The PC driver's model is kept: a 1024-byte receive ring fed
// from the line, XON/XOFF obeyed here (never by the kernel, so a tty and a socket behave alike),
// a send budget, carrier from the line. There is no interrupt: the ring is filled whenever the
// door polls or waits.
//
// Output is a queue that never blocks the door: what the line takes now is written at once, the
// rest goes out in the door's one wait (door/wait.cpp, which pumps the line as tmux drains a slow
// client), so the sysop's keys, signals and a hang-up are served while bytes wait. The driver
// itself never waits. An XOFF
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
#include "door/charset_line.h"
#include "door/config.h"
#include "door/door.h"
#include "door/ending.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kXon = 17;
constexpr uint8_t kXoff = 19;
// At most this much is taken from the line per poll, so a flooding caller cannot hold the door.
constexpr size_t kMaxPollBytes = 8192;
// The line's rate is measured over this much time while it holds bytes back.
constexpr int64_t kRateWindowMs = 1000;
// At the end of the door, bytes queued before it still go out while the line keeps taking them;
// a line that has taken nothing for this long is not waited for past the send deadline.
constexpr int64_t kEndingStallMs = 1500;
constexpr size_t kMinQueueBound = 256;
// Bytes a second when nothing better is known (no rate given).
constexpr int32_t kDefaultBytesPerSecond = kUnstatedLineRate / 10;

// The port state as the driver changes it (SerialState() is the read-only view for the rest).
SerialPortState& PortState(Door& door) { return door.serial.state; }
int64_t Now() { return Plat().MonotonicMs(); }
size_t Pending(Door& door) { return door.serial.out.size() - door.serial.out_head; }

void Receive(Door& door, uint8_t c) {
  SerialPortState& s = PortState(door);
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
  door.serial.ReceiveRing[s.RingTail] = c;
  s.RingTail = next;
}

void Receive(Door& door) {
  uint8_t buf[512];
  size_t total = 0;
  while (total < kMaxPollBytes) {
    const size_t got = door.serial.line->ReadAvailable(buf, sizeof buf);
    if (got == 0) break;
    total += got;
    for (size_t i = 0; i < got; ++i) Receive(door, buf[i]);
  }
}

void SetWantsWrite(Door& door, bool wants) {
  if (door.serial.line) door.serial.line->SetWantsWrite(wants);
}

void DropQueue(Door& door) {
  PortState(door).SendDropped += Pending(door);
  door.serial.out.clear();
  door.serial.out_head = 0;
  door.serial.progress_ms = -1;
  door.serial.window_ms = -1;
  SetWantsWrite(door, false);
}

int32_t BytesPerSecond(Door& door) {
  if (door.serial.measured_bps > 0) return door.serial.measured_bps;
  return door.serial.given_bps > 0 ? door.serial.given_bps : kDefaultBytesPerSecond;
}

// How far the door may run ahead of the line before a flush waits: half a second of the line,
// so a screen is mostly out before the game's next pause starts, as on a line that blocks.
size_t QueueBound(Door& door) {
  if (door.serial.bound != kAutoBound) return door.serial.bound;
  return std::clamp<size_t>(static_cast<size_t>(BytesPerSecond(door)) / 2, kMinQueueBound, kMaxQueuedBytes);
}

void TookBytes(Door& door, size_t n, int64_t now) {
  SerialDriver& d = door.serial;
  d.out_head += n;
  if (d.out_head == d.out.size()) {
    d.out.clear();
    d.out_head = 0;
  } else if (d.out_head > 4096 && d.out_head * 2 > d.out.size()) {
    d.out.erase(0, d.out_head);
    d.out_head = 0;
  }
  const double start = std::max(d.line_free_ms, static_cast<double>(now));
  d.line_free_ms = start + static_cast<double>(n) * 1000.0 / BytesPerSecond(door);
  if (d.window_ms >= 0) d.window_bytes += n;
}

// Hands the line what it takes now. Never waits.
void Pump(Door& door) {
  SerialDriver& d = door.serial;
  SerialPortState& s = PortState(door);
  if (!s.Open) return;
  if (Pending(door) == 0) {
    SetWantsWrite(door, false);
    d.window_ms = -1;
    return;
  }
  const int64_t now = Now();
  if (d.progress_ms < 0) d.progress_ms = now;
  if (!d.line->Carrier()) {
    DropQueue(door);  // nobody to wait for
    return;
  }
  if (s.RemotePaused) {
    if (d.paused_ms < 0) d.paused_ms = now;
    if (now - d.paused_ms < kXoffHoldLimitMs) {
      SetWantsWrite(door, false);  // only the caller's next byte lets it go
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
  const size_t n = Pending(door);
  const size_t w = d.line->Write(data, n, 0);
  // A spell in which the line took nothing (a caller's network stalling) says nothing of its rate.
  if (w > 0 && d.window_ms >= 0 && d.last_take_ms >= 0 && now - d.last_take_ms > kRateWindowMs / 2) {
    d.window_ms = now;
    d.window_bytes = 0;
  }
  if (w > 0) {
    d.progress_ms = now;
    d.last_take_ms = now;
    TookBytes(door, w, now);
  }
  if (w == n) {
    SetWantsWrite(door, false);
    d.window_ms = -1;
    d.progress_ms = -1;
    return;
  }
  if (w == 0 && !d.line->Carrier()) {
    DropQueue(door);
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
    DropQueue(door);  // a lost caller
    return;
  }
  SetWantsWrite(door, true);
}

}  // namespace

void SerialOpen(Door& door, int port) {
  SerialPortState& s = PortState(door);
  if (s.Open) return;
  const bool com_port = port >= 1 && port <= 4;
  // A line given with --line, or handed over by DOOR32.SYS, serves a remote caller whatever port
  // the drop file names.
  if (!com_port && !((door.config.LineGiven || door.config.LineFromDropFile) && CallerIsRemote(door))) return;
  door.serial.open_error.clear();
  std::string error;
  std::unique_ptr<Line> line = Plat().OpenLine(door.config.Line, port, &error);
  if (!line) {
    door.serial.open_error = error.empty() ? std::string("the caller's line cannot be opened") : error;
    return;
  }
  s = SerialPortState{};
  s.Port = port;
  // Code page 437 until the caller's character set is chosen.
  door.serial.line = std::make_unique<CharsetLine>(std::move(line));
  door.serial.out.clear();
  door.serial.out_head = 0;
  door.serial.progress_ms = door.serial.paused_ms = door.serial.window_ms = door.serial.kernel_held =
      door.serial.last_take_ms = -1;
  door.serial.measured_bps = 0;
  door.serial.line_free_ms = static_cast<double>(Now());
  door.serial.caller_free_ms = static_cast<double>(Now());
  door.serial.send_deadline_ms = -1;  // a line just opened is no ending's
  door.serial.strict_deadline = false;
  s.RingHead = s.RingTail = 0;
  s.Open = true;
}

void SerialSetParams(Door& door, int32_t rate, int data_bits, int parity, int stop_bits) {
  if (!PortState(door).Open) return;
  door.serial.line->SetParams(rate > 0 ? rate : 0, data_bits, parity, stop_bits);
  // Eight data bits, a start and a stop bit: ten bits a byte.
  if (rate > 0) door.serial.given_bps = std::max(1, rate / 10);
}

void SerialClose(Door& door) {
  SerialPortState& s = PortState(door);
  if (!s.Open) return;
  DropQueue(door);
  s.Open = false;
  door.serial.line.reset();
}

void SerialSendByte(Door& door, uint8_t b) {
  const char c = static_cast<char>(b);
  SerialSend(door, std::string_view(&c, 1));
}

void SerialSend(Door& door, std::string_view bytes) {
  if (!PortState(door).Open || bytes.empty()) return;
  SerialDriver& d = door.serial;
  d.out.append(bytes);
  d.queued_total += bytes.size();
  // The caller's end of the line at the rate the board or the sysop set, whatever the door's own
  // socket lets through: relays, modems and bridges between hold what the kernel does not show.
  const int32_t bps = d.given_bps > 0 ? d.given_bps : kDefaultBytesPerSecond;
  d.caller_free_ms = std::max(d.caller_free_ms, static_cast<double>(Now())) +
                     static_cast<double>(bytes.size()) * 1000.0 / bps;
}

uint64_t SerialQueuedTotal(Door& door) { return door.serial.queued_total; }

void SerialSetLineModel(Door& door, bool on) { door.serial.line_model = on; }

int64_t SerialCallerBehindMs(Door& door) {
  if (!PortState(door).Open || !door.serial.line_model) return 0;
  return std::max<int64_t>(0, static_cast<int64_t>(door.serial.caller_free_ms - static_cast<double>(Now()) + 0.999));
}

void SerialFlush(Door& door) {
  if (PortState(door).Open && Pending(door) > 0) SerialPoll(door);  // an XOFF come meanwhile holds it
}

size_t SerialQueueBound(Door& door) { return QueueBound(door); }

bool SerialEndingGivesUp(Door& door) {
  const SerialDriver& d = door.serial;
  if (d.send_deadline_ms < 0 || Now() < d.send_deadline_ms) return false;
  return d.strict_deadline || d.progress_ms < 0 || Now() - d.progress_ms >= kEndingStallMs;
}

bool SerialEnding(Door& door) { return door.serial.send_deadline_ms >= 0; }

int64_t SerialQueuedMs(Door& door) {
  if (!PortState(door).Open) return 0;
  SerialDriver& d = door.serial;
  Pump(door);
  const int32_t bps = BytesPerSecond(door);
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
  return held + static_cast<int64_t>(Pending(door)) * 1000 / bps;
}

size_t SerialQueuedBytes(Door& door) { return PortState(door).Open ? Pending(door) : 0; }

int32_t SerialLineBytesPerSecond(Door& door) { return BytesPerSecond(door); }

int64_t SerialNextDueMs(Door& door) {
  const SerialDriver& d = door.serial;
  if (!PortState(door).Open || Pending(door) == 0) return -1;
  if (PortState(door).RemotePaused) return d.paused_ms >= 0 ? d.paused_ms + kXoffHoldLimitMs : -1;
  int64_t due = d.progress_ms >= 0 ? d.progress_ms + kSendBudgetMs : -1;
  if (d.send_deadline_ms >= 0) {
    // Past the deadline, the ending looks again once the line has been still long enough.
    const int64_t at = std::max(d.send_deadline_ms, d.progress_ms >= 0 ? d.progress_ms + kEndingStallMs : 0);
    due = due < 0 ? at : std::min(due, at);
  }
  return due;
}

void SerialSetQueueBound(Door& door, size_t bytes) {
  door.serial.bound = bytes == kAutoBound ? bytes : std::min(bytes, kHardQueueLimit / 2);
}

void SerialPoll(Door& door) {
  if (!PortState(door).Open) return;
  Receive(door);
  Pump(door);
}

bool SerialCharReady(Door& door) {
  const SerialPortState& s = PortState(door);
  if (s.RingHead == s.RingTail && s.Open) SerialPoll(door);
  return s.RingHead != s.RingTail;
}

uint8_t SerialReadByte(Door& door) {
  SerialPortState& s = PortState(door);
  if (s.RingHead == s.RingTail) return 255;
  const uint8_t c = door.serial.ReceiveRing[s.RingHead];
  s.RingHead = static_cast<uint16_t>((s.RingHead + 1) % kReceiveRingSize);
  return c;
}

size_t SerialPeek(Door& door, uint8_t* buf, size_t max) {
  const SerialPortState& s = PortState(door);
  size_t n = 0;
  for (uint16_t at = s.RingHead; n < max && at != s.RingTail; at = static_cast<uint16_t>((at + 1) % kReceiveRingSize))
    buf[n++] = door.serial.ReceiveRing[at];
  return n;
}

void SerialSkip(Door& door, size_t n) {
  SerialPortState& s = PortState(door);
  for (; n > 0 && s.RingHead != s.RingTail; --n) s.RingHead = static_cast<uint16_t>((s.RingHead + 1) % kReceiveRingSize);
}

bool CarrierDetected(Door& door) { return PortState(door).Open && door.serial.line->Carrier(); }

bool SerialIsOpen(Door& door) { return PortState(door).Open; }

Line* SerialLine(Door& door) { return PortState(door).Open ? door.serial.line.get() : nullptr; }

void SerialSetSendDeadline(Door& door, int64_t monotonic_ms) {
  door.serial.send_deadline_ms = monotonic_ms;
  door.serial.strict_deadline = monotonic_ms >= 0 && PendingSignal() != 0;
}

const std::string& SerialOpenError(Door& door) { return door.serial.open_error; }

const SerialPortState& SerialState(Door& door) { return door.serial.state; }
