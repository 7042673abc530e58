// Telnet on a socket line: a subnegotiation a client never closes does not swallow the caller's
// typing for the rest of the visit.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/linux_line.h"

namespace {

// The client's end, in memory: reads are played back one chunk per call, writes are recorded.
struct FakeWire {
  std::deque<std::string> incoming;
  std::string sent;
  size_t write_limit = SIZE_MAX;  // bytes the line takes per write
};

class FakeLine : public Line {
 public:
  explicit FakeLine(FakeWire* wire) : wire_(wire) {}
  size_t ReadAvailable(uint8_t* buf, size_t max) override {
    if (wire_->incoming.empty()) return 0;
    std::string& chunk = wire_->incoming.front();
    const size_t n = std::min(max, chunk.size());
    std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n), buf);
    chunk.erase(0, n);
    if (chunk.empty()) wire_->incoming.pop_front();
    return n;
  }
  size_t Write(const uint8_t* data, size_t n, int) override {
    const size_t w = std::min(n, wire_->write_limit);
    wire_->sent.append(reinterpret_cast<const char*>(data), w);
    return w;
  }
  bool Carrier() override { return true; }
  void SetParams(int32_t, int, int, int) override {}
  int PollFd() const override { return -1; }

 private:
  FakeWire* wire_;
};

const std::string kIac = "\xFF";
const std::string kWill = "\xFB", kWont = "\xFC", kDo = "\xFD", kDont = "\xFE";
const std::string kEcho = "\x01", kSga = "\x03", kBinary(1, '\0');
const std::string kTtype = "\x18";
// What the door offers as soon as the line speaks telnet.
const std::string kOffer = kIac + kWill + kEcho + kIac + kWill + kSga + kIac + kWill + kBinary + kIac + kDo + kBinary;

struct Telnet {
  FakeWire wire;
  std::unique_ptr<Line> line;
  Telnet() {
    std::string error;
    line = MakeTelnetLine(std::make_unique<FakeLine>(&wire), &error);
    EXPECT_NE(line, nullptr) << error;
  }
  // Plays the chunks as separate reads and returns what the door was given.
  std::string Receive(std::initializer_list<std::string> chunks) {
    for (const std::string& c : chunks) wire.incoming.push_back(c);
    std::string got;
    uint8_t buf[64];
    for (int quiet = 0; quiet < 2;) {
      const size_t n = line->ReadAvailable(buf, sizeof buf);
      got.append(reinterpret_cast<const char*>(buf), n);
      quiet = n == 0 && wire.incoming.empty() ? quiet + 1 : 0;
    }
    return got;
  }
  std::string Sent() {
    std::string s = wire.sent;
    wire.sent.clear();
    return s;
  }
};

TEST(TelnetSubnegotiation, OneNeverClosedIsGivenUpAndTheTypingAfterItIsInput) {
  const std::string open = kIac + "\xFA" + kTtype;
  const struct {
    const char* name;
    std::initializer_list<std::string> chunks;
    std::string keys;
  } cases[] = {
      // A whole terminal type of a sane length is still taken out.
      {"a long but closed one", {"a" + open + std::string(1, '\0') + std::string(400, 'x') + kIac + "\xF0" + "b"}, "ab"},
      {"one never closed", {"a" + open + std::string(512, 'x'), "typed"}, "atyped"},
      {"one never closed, in pieces", {"a" + open, std::string(300, 'x'), std::string(212, 'y') + "ty", "ped"}, "atyped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Telnet t;
    EXPECT_EQ(t.Receive(c.chunks), c.keys);
  }
}

}  // namespace
