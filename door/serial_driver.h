// The serial driver's state for one door: the receive ring, the caller's queue, the line's rate as
// measured, the send budget. Held by the Door; only door/serial.cpp changes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

struct Door;

// Places in the receive ring; one stays free so that a full ring differs from an empty one.
constexpr int kReceiveRingSize = 1024;

// The driver's view of the port: which one is open, the receive ring and the flow-control state.
struct SerialPortState {
  bool Open = false;
  int Port = 0;
  uint16_t RingHead = 0;        // next byte to read
  uint16_t RingTail = 0;        // next free place
  bool RemotePaused = false;    // an XOFF came and no byte since
  uint64_t ReceiveDropped = 0;  // bytes lost because the ring was full
  uint64_t SendDropped = 0;     // bytes dropped because the line would not take them in time
};

// The queue's bound follows the line unless one is set: about half a second of it.
constexpr size_t kAutoBound = SIZE_MAX;

struct SerialDriver {
  SerialPortState state;
  std::array<uint8_t, kReceiveRingSize> ReceiveRing{};
  std::unique_ptr<Line> line;
  std::string out;  // queued for the caller from out_head on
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
  size_t bound = kAutoBound;
  uint64_t queued_total = 0;  // every byte ever queued for the caller
  double caller_free_ms = 0;
  bool line_model = true;  // false: paced by the door's own socket alone (for measuring)  // when the caller has them all, at the rate set (the line's model)
};
