// First driver: enough for the door to run on a line; the full driver replaces it.
#include "door/serial.h"

#include <deque>
#include <string>

#include "door/caller_data.h"
#include "door/config.h"
#include "platform/platform.h"

namespace {
struct SerialState {
  std::unique_ptr<Line> line;
  std::deque<uint8_t> ring;
  std::string out;
};
SerialState gSerial;
}  // namespace

void SerialOpen(int port) {
  if (gSerial.line) return;
  const bool port_named = port >= 1 && port <= 4;
  if (!port_named && !(gConfig.LineGiven && CallerIsRemote())) return;
  std::string error;
  gSerial.line = Plat().OpenLine(gConfig.Line, port, &error);
  gSerial.ring.clear();
}

void SerialSetParams(int32_t rate, int data_bits, int parity, int stop_bits) {
  if (gSerial.line) gSerial.line->SetParams(rate, data_bits, parity, stop_bits);
}

void SerialSetFifo(int) {}

void SerialClose() {
  SerialFlush();
  gSerial.line.reset();
}

void SerialSendByte(uint8_t b) {
  if (gSerial.line) gSerial.out += static_cast<char>(b);
}

void SerialPoll() {
  if (!gSerial.line) return;
  uint8_t buf[256];
  size_t n;
  while ((n = gSerial.line->ReadAvailable(buf, sizeof buf)) > 0)
    for (size_t i = 0; i < n; ++i) gSerial.ring.push_back(buf[i]);
}

bool SerialCharReady() { return !gSerial.ring.empty(); }

uint8_t SerialReadByte() {
  if (gSerial.ring.empty()) return 255;
  const uint8_t b = gSerial.ring.front();
  gSerial.ring.pop_front();
  return b;
}

bool CarrierDetected() { return gSerial.line && gSerial.line->Carrier(); }
bool SerialIsOpen() { return gSerial.line != nullptr; }

void SerialFlush() {
  if (!gSerial.line || gSerial.out.empty()) return;
  gSerial.line->Write(reinterpret_cast<const uint8_t*>(gSerial.out.data()), gSerial.out.size(), 1000);
  gSerial.out.clear();
}

Line* SerialLine() { return gSerial.line.get(); }

void SerialReset() { gSerial = SerialState{}; }
