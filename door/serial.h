// The serial driver on a Line: 1024-byte receive ring, XON/XOFF in the driver, send budget, carrier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/serial_driver.h"

class Line;
struct Door;

void SerialOpen(Door& door, int port);
void SerialSetParams(Door& door, int32_t rate, int data_bits, int parity, int stop_bits);
void SerialClose(Door& door);
void SerialSendByte(Door& door, uint8_t b);
void SerialSend(Door& door, std::string_view bytes);
// Every byte ever queued for the caller.
uint64_t SerialQueuedTotal(Door& door);
// How far the caller is behind what was queued, at the rate set (the drop file's or the locked
// rate), whatever the door's own socket says: the model of a line that does not answer.
int64_t SerialCallerBehindMs(Door& door);
// Off: the caller's end is not modelled and only the door's own socket paces it, as a door that
// knows nothing beyond its socket would (for measuring).
void SerialSetLineModel(Door& door, bool on);
bool SerialCharReady(Door& door);
uint8_t SerialReadByte(Door& door);
// Copies up to `max` received bytes from the front of the ring without taking them.
size_t SerialPeek(Door& door, uint8_t* buf, size_t max);
// Takes `n` bytes from the front of the ring (at most what it holds).
void SerialSkip(Door& door, size_t n);
bool CarrierDetected(Door& door);

bool SerialIsOpen(Door& door);
// Moves what the line has received into the ring (called whenever the door polls or waits).
void SerialPoll(Door& door);
// Hands the line what it takes now, without waiting; the rest stays queued and goes out in the
// door's waits.
void SerialFlush(Door& door);
// How far the queue may run ahead of the line before the door waits for it (DoorFlushLine).
size_t SerialQueueBound(Door& door);
// The send deadline of the ending is set (nothing but the last screens is waited for) ...
bool SerialEnding(Door& door);
// ... and past it the line is not waited for any more: after a signal, or once it has stopped
// taking bytes.
bool SerialEndingGivesUp(Door& door);
// Milliseconds the bytes already queued for the caller (in the driver's queue and, where the
// system tells, in the kernel or the UART) still need at the line's rate; 0 when the line is idle.
int64_t SerialQueuedMs(Door& door);
// Bytes in the driver's own queue, not yet handed to the line.
size_t SerialQueuedBytes(Door& door);
// The line's rate in bytes a second: measured from how fast the queue drains, else the rate set.
int32_t SerialLineBytesPerSecond(Door& door);
// When the driver has something to do by time alone (give up a stalled queue, end an XOFF hold
// taken as lost), on the platform's monotonic clock; -1 when nothing.
int64_t SerialNextDueMs(Door& door);
// How far the driver's own queue may run ahead of the line before a flush waits for it: half a
// second of the line, at least 256 bytes and at most kMaxQueuedBytes, unless set here (0 makes
// every flush wait until the line took everything; SIZE_MAX goes back to following the line).
void SerialSetQueueBound(Door& door, size_t bytes);
// From now on the driver waits for the line past this time of the platform's monotonic clock
// (-1: no such limit) only while the line is still taking bytes, and not at all when a signal
// is ending the door: the goodbye to a caller whose line takes nothing must not hold the ending,
// while a slow caller still gets the last screens the door sent.
void SerialSetSendDeadline(Door& door, int64_t monotonic_ms);
// The open line, for waiting on it (null when closed).
Line* SerialLine(Door& door);
// Why the last SerialOpen left the port closed although a line was wanted (empty otherwise).
const std::string& SerialOpenError(Door& door);

const SerialPortState& SerialState(Door& door);

// A line that takes nothing of the queue for this long has lost its caller and the queue is
// dropped: 2160 ticks of the PC's timer (65536 / 1193180 s each), about two minutes.
constexpr int64_t kSendBudgetMs = 2160LL * 65536 * 1000 / 1193180;
// The door's own queue for the caller never grows past this before a flush waits for the line:
// about what a UART ring holds, so the door never runs far ahead of what the caller sees.
constexpr size_t kMaxQueuedBytes = 4096;
// A queue this long makes the next frame wait for the line, whatever the game writes between two
// waits: memory stays bounded.
constexpr size_t kHardQueueLimit = 65536;
// Longest an XOFF holds output before the driver takes the pause as lost (the door's idle limit).
constexpr int64_t kXoffHoldLimitMs = 3 * 61 * 1000;
